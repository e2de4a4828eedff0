#include "platform/db/db_uri.h"

#include <arpa/inet.h>
#include <libpq-fe.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"

namespace velmori::db {
namespace {

constexpr char kSource[] = "DAO.Database";

size_t PrefixLength(std::string_view name) {
  for (std::string_view prefix : kServerUriSchemes) {
    if (name.substr(0, prefix.size()) == prefix) return prefix.size();
  }
  return 0;
}

constexpr char kWherePasswordsBelong[] =
    "Keep the password in the password file (~/.pgpass, or the file PGPASSFILE names), never in "
    "VELMORI.ini.";

// What libpq's own parser reads in a text: whether it can read it at all,
// whether a secret (an option libpq itself hides, as password and
// sslpassword) is given, and the options given, by keyword.
struct Conninfo {
  bool readable = false;
  bool secret = false;
  std::vector<std::pair<std::string, std::string>> given;

  std::string Value(std::string_view keyword) const {
    for (const auto& [key, value] : given) {
      if (key == keyword) return value;
    }
    return "";
  }
};

Conninfo ParseConninfo(const std::string& text) {
  Conninfo c;
  // libpq would read the text up to a NUL and never see the rest.
  if (text.find('\0') != std::string::npos) return c;
  // libpq's message may quote part of the text; it is never shown.
  char* message = nullptr;
  PQconninfoOption* options = PQconninfoParse(text.c_str(), &message);
  PQfreemem(message);
  if (options == nullptr) return c;
  c.readable = true;
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    // An empty password is none to libpq.
    if (o->dispchar != nullptr && std::strchr(o->dispchar, '*') != nullptr && o->val[0] != '\0') {
      c.secret = true;
    }
    c.given.emplace_back(o->keyword, o->val);
  }
  PQconninfoFree(options);
  return c;
}

// Whether libpq reaches `host` (a host or hostaddr entry) on this
// computer: through a socket folder (none given, a path, an abstract
// socket), by the name localhost or by a loopback address.
bool ThisHost(std::string_view host) {
  if (host.empty() || host[0] == '/' || host[0] == '@') return true;
  std::string name(host);
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (name == "localhost" || name.ends_with(".localhost")) return true;
  unsigned char address[16];
  if (inet_pton(AF_INET, name.c_str(), address) == 1) return address[0] == 127;
  if (inet_pton(AF_INET6, name.c_str(), address) == 1) {
    static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(address, kLoopback, sizeof address) == 0;
  }
  return false;
}

// Whether every entry of libpq's comma-separated list `hosts` is this
// computer.
bool AllThisHost(std::string_view hosts) {
  for (;;) {
    const size_t comma = hosts.find(',');
    if (!ThisHost(hosts.substr(0, comma))) return false;
    if (comma == std::string_view::npos) return true;
    hosts.remove_prefix(comma + 1);
  }
}

}  // namespace

bool IsServerUri(const std::string& name) { return PrefixLength(name) != 0; }

bool IsConnectionText(std::string_view name) {
  const std::string text(name);
  if (IsServerUri(text)) return false;
  // libpq's keywords, those of later versions too: a text meant for any of
  // them may carry a password.
  static constexpr std::string_view kKeywords[] = {"host",
                                                   "hostaddr",
                                                   "port",
                                                   "dbname",
                                                   "user",
                                                   "password",
                                                   "passfile",
                                                   "require_auth",
                                                   "channel_binding",
                                                   "connect_timeout",
                                                   "client_encoding",
                                                   "options",
                                                   "application_name",
                                                   "fallback_application_name",
                                                   "keepalives",
                                                   "keepalives_idle",
                                                   "keepalives_interval",
                                                   "keepalives_count",
                                                   "tcp_user_timeout",
                                                   "replication",
                                                   "gssencmode",
                                                   "sslmode",
                                                   "sslnegotiation",
                                                   "requiressl",
                                                   "sslcompression",
                                                   "sslcert",
                                                   "sslkey",
                                                   "sslpassword",
                                                   "sslcertmode",
                                                   "sslrootcert",
                                                   "sslcrl",
                                                   "sslcrldir",
                                                   "sslsni",
                                                   "sslkeylogfile",
                                                   "requirepeer",
                                                   "ssl_min_protocol_version",
                                                   "ssl_max_protocol_version",
                                                   "min_protocol_version",
                                                   "max_protocol_version",
                                                   "krbsrvname",
                                                   "gsslib",
                                                   "gssdelegation",
                                                   "service",
                                                   "target_session_attrs",
                                                   "load_balance_hosts",
                                                   "scram_client_key",
                                                   "scram_server_key",
                                                   "oauth_issuer",
                                                   "oauth_client_id",
                                                   "oauth_client_secret",
                                                   "oauth_scope"};
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  for (size_t start = 0; start < name.size(); ++start) {
    if (start > 0 && !blank(name[start - 1])) continue;
    std::string word;
    size_t end = start;
    for (; end < name.size(); ++end) {
      const auto c = static_cast<unsigned char>(name[end]);
      if (!std::isalpha(c) && c != '_') break;
      word += static_cast<char>(std::tolower(c));
    }
    while (end < name.size() && blank(name[end])) ++end;
    if (word.empty() || end == name.size() || name[end] != '=') continue;
    for (std::string_view keyword : kKeywords) {
      if (word == keyword) return true;
    }
  }
  // Whatever libpq itself reads as a connection text with an option in it,
  // whichever keywords its version knows.
  const Conninfo c = ParseConninfo(text);
  return c.readable && !c.given.empty();
}

std::string ShownUri(const std::string& uri) {
  if (!IsServerUri(uri)) return uri;
  const Conninfo c = ParseConninfo(uri);
  if (c.readable && !c.secret) return uri;
  return kUriNotShown;
}

bool UriHasPassword(const std::string& uri) {
  if (!IsServerUri(uri)) return false;
  return ParseConninfo(uri).secret;
}

void RefusePasswordInName(const std::string& name) {
  if (IsServerUri(name)) {
    const Conninfo c = ParseConninfo(name);
    if (!c.readable) {
      throw Failure(err::kDbCannotOpen, kSource,
                    std::string("The database server's URI is not one libpq can read; it is not "
                                "shown, since it may hold a password. ") +
                        kWherePasswordsBelong);
    }
    if (!c.secret) return;
    throw Failure(err::kDbCannotOpen, kSource,
                  std::string("The database server's URI carries a password; it is not shown. ") +
                      kWherePasswordsBelong);
  }
  if (IsConnectionText(name)) {
    throw Failure(err::kDbCannotOpen, kSource,
                  std::string("The database is named by a connection text of keyword=value "
                              "pairs, which is not shown since it may carry a password. Name a "
                              "database server by its URI (postgresql://user@host/database). ") +
                      kWherePasswordsBelong);
  }
}

std::string ClearTextFallback(const std::string& uri) {
  if (!IsServerUri(uri)) return "";
  const Conninfo c = ParseConninfo(uri);
  if (!c.readable || c.secret) return "";
  const std::string mode = c.Value("sslmode");
  if (mode == "disable" || mode == "require" || mode == "verify-ca" || mode == "verify-full") {
    return "";
  }
  if (mode.empty() && c.Value("requiressl") == "1") return "";
  if (AllThisHost(c.Value("host")) && AllThisHost(c.Value("hostaddr"))) return "";
  return "The database server's URI " + uri + " names another computer " +
         (mode.empty() ? std::string("without sslmode") : "with sslmode=" + mode) +
         ", with which libpq connects in clear text, without a word, to a server that offers no "
         "TLS. " +
         kClearTextRemedy;
}

void RefuseClearTextFallback(const std::string& name) {
  if (const std::string why = ClearTextFallback(name); !why.empty()) {
    throw Failure(err::kDbCannotOpen, kSource, why);
  }
}

}  // namespace velmori::db
