#ifndef VELMORI_PLATFORM_DB_DB_PG_CONNECT_H_
#define VELMORI_PLATFORM_DB_DB_PG_CONNECT_H_

// Inside the database layer: the making of a connection to a server, host
// by host, and what the connection made turns out to be.
//
// libpq gives a connection made without blocking no wait per host: a host
// that never answers (a server PC that is off, a hung server that still
// takes TCP) would hold the whole limit, and the hosts after it, a
// standby promoted in its place, would never be tried. Here each host
// entry libpq takes (from the URI, a service file or the environment) has
// a wait of its own, in the order given, as a blocking connect of libpq
// has.

#include <libpq-fe.h>

#include <chrono>
#include <string>

namespace velmori::db {

// How the making of a connection went.
struct ConnectAttempt {
  std::chrono::milliseconds each{0};  // the wait of each host entry
  std::string why;      // the hosts given up, in order, each with its wait; "" for none
  int stop_signal = 0;  // the stop asked that ended the wait, or 0
};

// Makes a connection from libpq's options `keys` and `values` (as
// PQconnectStartParams takes them, the dbname expanded), in non-blocking
// mode, waiting on every host entry at most connect_timeout as libpq
// takes it (2 s at least; `fallback` for none or 0, which libpq takes
// as no limit: the program always keeps one). libpq moves on from an
// entry that refuses, fails or is not what target_session_attrs asks for,
// the program from one that does not answer in time. A stop asked
// meanwhile (CatchStopSignals) ends the wait after its grace and tries no
// further host. The connection, the caller's: made (PQstatus
// CONNECTION_OK) or failed as libpq tells; null when the last entry did
// not answer in time, a stop ended the wait, or memory ran out.
PGconn* ConnectEachHost(const char* const* keys, const char* const* values,
                        std::chrono::milliseconds fallback, ConnectAttempt* attempt);

// Why the connection `pg` must not serve: it runs in clear text to
// another computer although nobody asked for that (sslmode=disable). libpq
// falls back to it without a word (sslmode prefer, its default, or allow)
// where the server offers no TLS. What counts is the connection itself:
// a host from a service file, PGHOST or PGHOSTADDR counts as the URI's
// own. A Unix socket and a loopback address are this computer and need
// no encryption. "" when it may serve.
std::string ClearTextConnection(PGconn* pg);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_DB_PG_CONNECT_H_
