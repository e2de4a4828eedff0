#ifndef VELMORI_PLATFORM_DB_DB_URI_H_
#define VELMORI_PLATFORM_DB_DB_URI_H_

// `[DB] Name` may name a database server instead of a file: a PostgreSQL
// connection URI in libpq's own syntax,
//   postgresql://velmori@plant-db:5432/velmori?sslmode=require
// The password never stands in it (libpq's password file carries it), and
// a URI is shown only when libpq's own parser finds none in it. libpq's other form, a connection
// text of keyword=value pairs ("host=plant-db password=..."), names no server here and no file
// either: it is refused, and never shown.

#include <string>
#include <string_view>

namespace velmori::db {

// The schemes that begin a server URI, as libpq takes them.
inline constexpr std::string_view kServerUriSchemes[] = {"postgresql://", "postgres://"};

// Whether `name` is a server URI: it begins with postgresql:// or
// postgres://, in lower case, as libpq takes it.
bool IsServerUri(const std::string& name);

// Whether `name` has the shape of libpq's connection text: somewhere, at
// its start or after a blank, a keyword libpq knows (host, port, dbname,
// user, password, service, sslmode...; in any case) followed by '=', with
// blanks allowed before the '='. A file path with an '=' in it is none:
// "/srv/a=b/Velmori.mdb", "backup=2024.mdb", "/srv/host=1/x.mdb". Only a
// name with a blank right before such a keyword and '=' ("/srv/plant
// host=a/x.mdb") is taken for one, and refused with it. So is any text
// libpq's own parser reads as options. A server URI is none.
bool IsConnectionText(std::string_view name);

// What a log line or notice shows in place of a server URI that may hold
// a password.
inline constexpr char kUriNotShown[] = "(a server URI not shown, as it may hold a password)";

// Whether libpq's own parser (PQconninfoParse) finds a password in the
// server URI `uri`: any option libpq itself keeps secret (password,
// sslpassword...), wherever and however it is written.
bool UriHasPassword(const std::string& uri);

// `uri` as every log line and notice shows it: whole where libpq reads it
// and finds no password in it; otherwise no part of it (kUriNotShown),
// since a password with a character out of place lands in any part. A
// name that is no server URI is returned unchanged.
std::string ShownUri(const std::string& uri);

// Refuses a database name that carries a password, or may, with a
// Failure err::kDbCannotOpen (3024) that says where the password belongs and
// quotes no part of the name: a server URI in which libpq finds a
// password, one libpq cannot read, and a connection text, whatever it
// holds. Nothing for any other name.
void RefusePasswordInName(const std::string& name);

// What a refusal of clear text advises.
inline constexpr char kClearTextRemedy[] =
    "Add sslmode=verify-full with sslrootcert=<the plant's root certificate> to the URI (or "
    "sslmode=disable to connect in clear text knowingly).";

// Why the server URI `uri`, which libpq reads without a password, may
// connect to another computer in clear text without a word: libpq's
// default sslmode (prefer) and "allow" fall back to it with a server that
// offers no TLS. "" where the URI says what it means (sslmode disable,
// require, verify-ca or verify-full), or where every host it names is
// this computer (a socket folder, localhost, a loopback address); and
// for any other name.
std::string ClearTextFallback(const std::string& uri);

// The choice of a database's place, where a person writes it (mkinstall,
// the initial settings): a URI with a ClearTextFallback is refused with a
// Failure err::kDbCannotOpen (3024) that says it. Nothing for any other name.
void RefuseClearTextFallback(const std::string& name);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_DB_URI_H_
