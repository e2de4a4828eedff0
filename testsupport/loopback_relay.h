#ifndef VELMORI_TESTSUPPORT_LOOPBACK_RELAY_H_
#define VELMORI_TESTSUPPORT_LOOPBACK_RELAY_H_

// What a TCP relay on the loopback between a client and a database server
// stands on, whatever it does to what passes: the port the client takes
// for the server's, a connection to the server for each client, the
// clients left hanging once the link is down, and the wake-up that ends
// the relay's loop. The tests' link-cutting proxy and the benchmarks'
// delaying proxy each pass the bytes on in their own way.

#include <netinet/in.h>

#include <string>
#include <vector>

namespace velmori::test {

sockaddr_in LoopbackAddress(int port);

class LoopbackRelay {
 public:
  // Listens on a free port of the loopback for the clients of
  // 127.0.0.1:`target_port`; `what` names the relay when it cannot.
  LoopbackRelay(int target_port, const std::string& what);
  ~LoopbackRelay();
  LoopbackRelay(const LoopbackRelay&) = delete;
  LoopbackRelay& operator=(const LoopbackRelay&) = delete;

  int port() const { return port_; }
  int target_port() const { return target_port_; }
  // `uri` (postgresql://user@host:port/...) with the relay's port.
  std::string Through(const std::string& uri) const;

  // What the relay's loop polls for: a client, and the end.
  int listener() const { return listener_; }
  int wake() const { return wake_[0]; }
  // Makes wake() readable: the loop is to end.
  void Wake();

  // The client waiting on listener(); -1 when there is none.
  int TakeClient();
  // A new connection to the target; -1, with nothing left open, when it
  // cannot be made.
  int ConnectTarget();
  // Keeps `client` open and unanswered until the relay goes, as a link
  // that is down leaves a new connection.
  void Hang(int client) { hanging_.push_back(client); }

 private:
  int listener_ = -1;
  int port_ = 0;
  int target_port_;
  int wake_[2] = {-1, -1};
  std::vector<int> hanging_;
};

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_LOOPBACK_RELAY_H_
