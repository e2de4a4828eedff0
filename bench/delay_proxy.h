#ifndef VELMORI_BENCH_DELAY_PROXY_H_
#define VELMORI_BENCH_DELAY_PROXY_H_

// A TCP proxy on the loopback that holds every piece of data it passes on
// for a set time in each direction, as a link to a distant server does: a
// client PC's exchanges with the plant's server, timed on one machine.
// Each direction keeps its order; the delay may be changed while it runs
// (0 while a plant is made, the link's figure for the timed runs).

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "testsupport/loopback_relay.h"

namespace velmori::bench {

class DelayProxy {
 public:
  // Forwards connections made to port() to 127.0.0.1:`target_port`.
  explicit DelayProxy(int target_port);
  ~DelayProxy();
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  int port() const { return relay_.port(); }
  void SetOneWayDelay(std::chrono::milliseconds delay) { delay_.store(delay); }
  // The link as a cable pulled: from now on nothing passes in either
  // direction and nothing answers (what waits to go is lost, new
  // connections are left hanging), yet no side is closed or reset, so each
  // end finds out only by its own time-outs. The sockets close with the
  // proxy.
  void Pull() { pulled_.store(true); }

  // `uri` (postgresql://user@host:port/...) with this proxy's port.
  std::string Through(const std::string& uri) const { return relay_.Through(uri); }
  // Makes libpq find the server's password for the proxy's port too: a
  // copy of PGPASSFILE's lines for the server's port, in `folder`, becomes
  // PGPASSFILE of this process until the proxy goes.
  void SharePasswordFile(const std::string& folder);

 private:
  void Serve();

  test::LoopbackRelay relay_;
  std::atomic<std::chrono::milliseconds> delay_{};
  std::atomic<bool> pulled_{false};
  std::string password_file_;  // PGPASSFILE before SharePasswordFile
  std::thread thread_;
};

// The port of a postgresql://...@host:port/... URI; 0 without one.
int UriPort(const std::string& uri);

}  // namespace velmori::bench

#endif  // VELMORI_BENCH_DELAY_PROXY_H_
