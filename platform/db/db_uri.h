#ifndef VELMORI_PLATFORM_DB_DB_URI_H_
#define VELMORI_PLATFORM_DB_DB_URI_H_

// `[DB] Name` may name a database server instead of a file: a PostgreSQL
// connection URI in libpq's own syntax,
//   postgresql://velmori@plant-db:5432/velmori?sslmode=require
// The password never stands in it (libpq's password file carries it), and
// a URI is shown only without one.

#include <string>
#include <string_view>

namespace velmori::db {

// The schemes that begin a server URI, as libpq takes them.
inline constexpr std::string_view kServerUriSchemes[] = {"postgresql://", "postgres://"};

// Whether `name` is a server URI: it begins with postgresql:// or
// postgres://, in lower case, as libpq takes it. libpq's keyword=value
// strings are not: "host=plant-db" is as good a file name as any.
bool IsServerUri(const std::string& name);

// `uri` as every log line and notice shows it: the password of the user
// part ("velmori:secret@" becomes "velmori@") and the password and
// sslpassword parameters left out, everything else as it stands. A name
// that is no server URI is returned unchanged.
std::string ShownUri(const std::string& uri);

// Whether a server URI carries a password (a non-empty one in the user
// part, or a password or sslpassword parameter).
bool UriHasPassword(const std::string& uri);

// Refuses a server URI that carries a password: a cannot-open Failure
// (3024) that shows the URI without it and says where the password
// belongs. Nothing for one without a password or a name that is no URI.
void RefusePasswordInUri(const std::string& uri);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_DB_URI_H_
