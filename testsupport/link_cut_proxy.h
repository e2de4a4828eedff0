#ifndef VELMORI_TESTSUPPORT_LINK_CUT_PROXY_H_
#define VELMORI_TESTSUPPORT_LINK_CUT_PROXY_H_

// A TCP proxy on the loopback between a client PC's programs and the
// database server, whose link is cut as a pulled cable cuts it, at a
// chosen byte of what the client sends: from then on nothing passes in
// either direction on any of its connections and nothing is closed. It
// reads the server's wire protocol going up, to find the byte.
//
// On the loopback the proxy's own sockets would still acknowledge what
// the server sends, its keepalive probes included, as no pulled cable
// does: a cut also hands each connection's port towards the server to
// `silence`, which makes the system drop its packets (SilenceOnLoopback).

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/loopback_relay.h"

namespace velmori::test {

// Where the link is cut, around the first request of the client's that
// matches: a one-off statement (a simple query, or an unnamed one of the
// extended protocol) whose text holds the pattern, or the run of a
// prepared statement whose text held it; before a request, only one that
// ends a pipeline of others (a group's writes and their commit).
enum class LinkCut {
  // Halfway between the start of the pipeline the request belongs to (the
  // end of the one before) and the request: in the middle of what the
  // client sends ahead of it, mid-message as a rule.
  kMidwayBefore,
  // Just before the request: all that goes ahead of it in, none of it.
  kBefore,
  // Once the request and the end of its pipeline are in: the server
  // answers, the client never hears.
  kAfterAnswerAsked,
};

class LinkCutProxy {
 public:
  // Forwards connections made to port() to 127.0.0.1:`target_port`.
  LinkCutProxy(int target_port, std::function<void(int port)> silence);
  ~LinkCutProxy();
  LinkCutProxy(const LinkCutProxy&) = delete;
  LinkCutProxy& operator=(const LinkCutProxy&) = delete;

  int port() const { return relay_.port(); }
  // `uri` (postgresql://user@host:port/...) through the proxy.
  std::string Through(const std::string& uri) const { return relay_.Through(uri); }

  // Cuts the link at `where` around the first request that holds `pattern`
  // from now on.
  void CutAt(LinkCut where, const std::string& pattern);
  bool cut() const { return cut_.load(); }

 private:
  struct Link;
  void Serve();
  // Forwards what the client sent on `link`, holding back what the cut
  // keeps; true when the cut came.
  bool Upstream(Link& link);
  void Cut();

  LoopbackRelay relay_;
  std::function<void(int)> silence_;
  std::mutex mu_;
  LinkCut where_ = LinkCut::kBefore;
  std::string pattern_;  // "" while no cut is asked
  std::atomic<bool> cut_{false};
  std::vector<std::unique_ptr<Link>> links_;
  std::thread thread_;
};

// Makes the system drop every packet to or from `port` on the loopback
// from now on. Needs the network of a namespace of the process's own (see
// OwnLoopback); false when it cannot.
bool SilenceOnLoopback(int port);

// Moves the process into a network namespace of its own, its loopback up
// and ready for SilenceOnLoopback: what the process and its children open
// from now on cannot reach the machine's other servers, nor be reached. ""
// when done, else why not (not root, no unshare, no tc). Call it before
// the process has a thread.
std::string OwnLoopback();

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_LINK_CUT_PROXY_H_
