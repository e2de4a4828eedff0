#ifndef VELMORI_PLATFORM_DB_DB_URI_H_
#define VELMORI_PLATFORM_DB_DB_URI_H_

// `[DB] Name` may name a database server instead of a file: a PostgreSQL
// connection URI in libpq's own syntax,
//   postgresql://velmori@plant-db:5432/velmori?sslmode=require
// The password never stands in it (libpq's password file carries it), and
// a URI is shown only without one. libpq's other form, a connection text of
// keyword=value pairs ("host=plant-db password=..."), names no server here
// and no file either: it is refused, and never shown.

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
// host=a/x.mdb") is taken for one, and refused with it.
bool IsConnectionText(std::string_view name);

// `uri` as every log line and notice shows it: the password of the user
// part ("velmori:secret@" becomes "velmori@") and the password and
// sslpassword parameters left out, everything else as it stands. A name
// that is no server URI is returned unchanged.
std::string ShownUri(const std::string& uri);

// Whether a server URI carries a password (a non-empty one in the user
// part, or a password or sslpassword parameter).
bool UriHasPassword(const std::string& uri);

// Refuses a database name that carries a password, or may, with a
// cannot-open Failure (3024) that says where the password belongs: a
// server URI with a password, shown without it; a connection text, not
// shown at all, whatever it holds. Nothing for any other name.
void RefusePasswordInName(const std::string& name);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_DB_URI_H_
