#include "platform/db/db_uri.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace velmori::db {
namespace {

constexpr char kSource[] = "DAO.Database";

size_t PrefixLength(std::string_view name) {
  for (std::string_view prefix : kServerUriSchemes) {
    if (name.substr(0, prefix.size()) == prefix) return prefix.size();
  }
  return 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// libpq decodes %XX in every part, keywords included ("pass%77ord").
std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// A URI in its parts, as libpq reads them: the user part ends at an '@'
// before any '/', the parameters follow the first '?' after it. libpq
// takes the first such '@'; the last is taken here, so that a password
// with an '@' left unencoded is never shown in part.
struct UriParts {
  std::string head;  // the scheme, "postgresql://"
  std::string user;  // without its password, "" when there is none
  bool has_user = false;
  std::string password;                 // as written, still percent-encoded
  std::string rest;                     // hosts, ports and database, up to the '?'
  std::vector<std::string> parameters;  // "key=value", as written
};

UriParts Split(const std::string& uri) {
  UriParts p;
  const size_t start = PrefixLength(uri);
  p.head = uri.substr(0, start);
  size_t pos = start;
  const size_t user_end = uri.rfind('@', uri.find('/', start));
  if (user_end != std::string::npos && user_end >= start) {
    std::string userinfo = uri.substr(start, user_end - start);
    p.has_user = true;
    const size_t colon = userinfo.find(':');
    if (colon != std::string::npos) {
      p.password = userinfo.substr(colon + 1);
      userinfo.resize(colon);
    }
    p.user = userinfo;
    pos = user_end + 1;
  }
  const size_t query = uri.find('?', pos);
  p.rest = uri.substr(pos, query == std::string::npos ? std::string::npos : query - pos);
  if (query != std::string::npos) {
    const std::string text = uri.substr(query + 1);
    size_t b = 0;
    while (b <= text.size()) {
      size_t e = text.find('&', b);
      if (e == std::string::npos) e = text.size();
      p.parameters.push_back(text.substr(b, e - b));
      b = e + 1;
    }
  }
  return p;
}

bool IsSecretParameter(const std::string& parameter) {
  const std::string key = PercentDecoded(parameter.substr(0, parameter.find('=')));
  return key == "password" || key == "sslpassword";
}

// libpq takes an empty password for none.
bool GivesSecret(const std::string& parameter) {
  const size_t eq = parameter.find('=');
  return IsSecretParameter(parameter) && eq != std::string::npos && eq + 1 < parameter.size();
}

}  // namespace

bool IsServerUri(const std::string& name) { return PrefixLength(name) != 0; }

bool IsConnectionText(std::string_view name) {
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
  return false;
}

std::string ShownUri(const std::string& uri) {
  if (!IsServerUri(uri)) return uri;
  const UriParts p = Split(uri);
  std::string shown = p.head;
  if (p.has_user) shown += p.user + "@";
  shown += p.rest;
  std::string query;
  for (const std::string& parameter : p.parameters) {
    if (IsSecretParameter(parameter)) continue;
    query += (query.empty() ? "" : "&") + parameter;
  }
  if (!query.empty()) shown += "?" + query;
  return shown;
}

bool UriHasPassword(const std::string& uri) {
  if (!IsServerUri(uri)) return false;
  const UriParts p = Split(uri);
  if (!p.password.empty()) return true;
  for (const std::string& parameter : p.parameters) {
    if (GivesSecret(parameter)) return true;
  }
  return false;
}

void RefusePasswordInName(const std::string& name) {
  constexpr char kWherePasswordsBelong[] =
      "Keep the password in the password file (~/.pgpass, or the file PGPASSFILE names), never "
      "in VELMORI.ini.";
  if (IsServerUri(name)) {
    if (!UriHasPassword(name)) return;
    throw Failure(err::kDbCannotOpen, kSource,
                  "The database server's URI " + ShownUri(name) + " carries a password. " +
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

}  // namespace velmori::db
