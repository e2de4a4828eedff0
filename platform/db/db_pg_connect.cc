#include "platform/db/db_pg_connect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/db_connection.h"
#include "platform/db/db_pg_wait.h"
#include "platform/db/db_uri.h"

namespace velmori::db {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> items;
  if (list.empty()) return items;
  for (;;) {
    const size_t comma = list.find(',');
    items.emplace_back(list.substr(0, comma));
    if (comma == std::string_view::npos) return items;
    list.remove_prefix(comma + 1);
  }
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "" : ",") + item;
  return list;
}

// The options libpq took for `pg`, wherever they came from (the URI, a
// service file, the environment, the layer's defaults); none empty.
Options OptionsOf(PGconn* pg) {
  Options options;
  if (PQconninfoOption* info = PQconninfo(pg)) {
    for (PQconninfoOption* o = info; o->keyword != nullptr; ++o) {
      if (o->val != nullptr && *o->val != '\0') options.emplace_back(o->keyword, o->val);
    }
    PQconninfoFree(info);
  }
  return options;
}

std::string ValueOf(const Options& options, std::string_view keyword) {
  for (const auto& [key, value] : options) {
    if (key == keyword) return value;
  }
  return "";
}

// One host entry of libpq's lists: a host, its address, its port ("" where
// the list gives none).
struct HostEntry {
  std::string host;
  std::string hostaddr;
  std::string port;

  // As PQhost names it while libpq is on it.
  std::string Shown() const { return !host.empty() ? host : hostaddr; }
  std::string Named() const { return Shown() + (port.empty() ? "" : ":" + port); }
};

// The entries libpq tries in turn: as many as the longer of the host and
// address lists; a single port serves them all.
std::vector<HostEntry> EntriesOf(const Options& options) {
  const std::vector<std::string> hosts = SplitList(ValueOf(options, "host"));
  const std::vector<std::string> addresses = SplitList(ValueOf(options, "hostaddr"));
  const std::vector<std::string> ports = SplitList(ValueOf(options, "port"));
  std::vector<HostEntry> entries(std::max<size_t>(1, std::max(hosts.size(), addresses.size())));
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i < hosts.size()) entries[i].host = hosts[i];
    if (i < addresses.size()) entries[i].hostaddr = addresses[i];
    if (ports.size() == 1) entries[i].port = ports[0];
    if (ports.size() > 1 && i < ports.size()) entries[i].port = ports[i];
  }
  return entries;
}

// Whether libpq is on `entry` now. An entry libpq names by the socket
// folder it took by default (a host list with an empty item) is one
// whose name is "".
bool IsOn(PGconn* pg, const HostEntry& entry) {
  const char* host = PQhost(pg);
  const char* port = PQport(pg);
  const std::string shown = entry.Shown();
  const bool same_host =
      shown.empty() ? host != nullptr && host[0] == '/' : host != nullptr && shown == host;
  return same_host && (entry.port.empty() || (port != nullptr && entry.port == port));
}

// Moves `at` on to the entry libpq is on, when it has moved on to a later
// one (refused, failed, or not what target_session_attrs asks for). True
// when it moved.
bool Follow(PGconn* pg, const std::vector<HostEntry>& entries, size_t* at) {
  if (IsOn(pg, entries[*at])) return false;
  for (size_t next = *at + 1; next < entries.size(); ++next) {
    if (IsOn(pg, entries[next])) {
      *at = next;
      return true;
    }
  }
  return false;
}

// A connection to `entries` from `from` on, with `options` (already taken
// from wherever they came: the service is not read again) for the rest.
PGconn* StartFrom(const Options& options, const std::vector<HostEntry>& entries, size_t from) {
  std::vector<std::string> hosts, addresses, ports;
  for (size_t i = from; i < entries.size(); ++i) {
    hosts.push_back(entries[i].host);
    addresses.push_back(entries[i].hostaddr);
    ports.push_back(entries[i].port);
  }
  Options rest;
  for (const auto& [key, value] : options) {
    if (key != "host" && key != "hostaddr" && key != "port" && key != "service")
      rest.emplace_back(key, value);
  }
  const auto any = [](const std::vector<std::string>& list) {
    for (const std::string& item : list) {
      if (!item.empty()) return true;
    }
    return false;
  };
  if (any(hosts)) rest.emplace_back("host", JoinList(hosts));
  if (any(addresses)) rest.emplace_back("hostaddr", JoinList(addresses));
  if (any(ports)) rest.emplace_back("port", JoinList(ports));
  std::vector<const char*> keys, values;
  for (const auto& [key, value] : rest) {
    keys.push_back(key.c_str());
    values.push_back(value.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  return PQconnectStartParams(keys.data(), values.data(), 0);
}

// Drives the connection on `pg` until it is made or fails, each entry
// libpq comes to (`at` follows it) with a wait of `each` of its own. False
// when the entry libpq is on did not answer in time, or a stop ended the
// wait (`stop_signal` tells which).
bool ConnectEntries(PGconn* pg, const std::vector<HostEntry>& entries, size_t* at,
                    std::chrono::milliseconds each, int* stop_signal) {
  // libpq keeps connect_timeout only in a blocking connect: this wait does.
  Follow(pg, entries, at);
  ServerWait wait(each);
  PostgresPollingStatusType status = PGRES_POLLING_WRITING;
  while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
    const bool ready = wait.Ready(PQsocket(pg), status == PGRES_POLLING_READING ? POLLIN : POLLOUT);
    *stop_signal = wait.stop_signal();
    if (!ready) return false;
    status = PQconnectPoll(pg);
    // After a stop only its grace is left, for any host.
    if (Follow(pg, entries, at) && *stop_signal == 0) wait = ServerWait(each);
  }
  return true;
}

// Whether the connection's socket reaches this computer: a Unix socket,
// or a loopback address at the other end.
bool OnThisComputer(int socket) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return false;
  switch (peer.ss_family) {
    case AF_UNIX: return true;
    case AF_INET: {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
      return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    case AF_INET6: {
      const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
      if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
      return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
    }
    default: return false;
  }
}

}  // namespace

PGconn* ConnectEachHost(const char* const* keys, const char* const* values,
                        std::chrono::milliseconds fallback, ConnectAttempt* attempt) {
  *attempt = {};
  attempt->each = fallback;
  PGconn* pg = PQconnectStartParams(keys, values, 1);
  if (pg == nullptr) {
    attempt->why = "out of memory";
    return nullptr;
  }
  const Options options = OptionsOf(pg);
  if (const int64_t seconds = std::atoll(ValueOf(options, "connect_timeout").c_str()); seconds > 0)
    attempt->each =
        std::max<std::chrono::milliseconds>(std::chrono::seconds(seconds), std::chrono::seconds(2));
  const std::chrono::milliseconds each = attempt->each;
  const std::vector<HostEntry> entries = EntriesOf(options);
  for (size_t at = 0;;) {
    // Every exchange sends without blocking and waits on its own terms, and
    // nothing waits while a connection says goodbye.
    PQsetnonblocking(pg, 1);
    if (PQstatus(pg) == CONNECTION_BAD) return pg;  // libpq tells why
    if (ConnectEntries(pg, entries, &at, each, &attempt->stop_signal)) return pg;
    PQfinish(pg);
    if (attempt->stop_signal != 0) return nullptr;
    const std::string silent =
        entries.size() == 1 ? "the server" : "the server at " + entries[at].Named();
    attempt->why +=
        (attempt->why.empty() ? "" : "; ") + silent + " did not answer within " + WaitText(each);
    if (++at == entries.size()) return nullptr;
    pg = StartFrom(options, entries, at);
    if (pg == nullptr) {
      attempt->why += "; out of memory";
      return nullptr;
    }
  }
}

std::string ClearTextConnection(PGconn* pg) {
  if (PQsslInUse(pg) == 1 || PQgssEncInUse(pg) == 1) return "";
  const Options options = OptionsOf(pg);
  const std::string mode = ValueOf(options, "sslmode");
  if (mode == "disable") return "";  // asked for knowingly
  if (OnThisComputer(PQsocket(pg))) return "";
  const char* host = PQhost(pg);
  const char* address = PQhostaddr(pg);
  std::string server = host != nullptr ? host : "";
  if (address != nullptr && *address != '\0' && server != address)
    server += std::string(" (") + address + ")";
  return "the connection to " + server +
         " is in clear text, to which libpq falls back without a "
         "word with sslmode " +
         (mode.empty() ? std::string("prefer") : mode) + " where the server offers no TLS. " +
         kClearTextRemedy;
}

}  // namespace velmori::db
