/*
 * Runs Client::Connect against loopback sockets that are not working OPC UA servers. It checks the
 * status each failure carries and that no attempt hangs. Listener binds a free loopback port, and
 * ScriptedPeer serves one connection on a thread: it reads once, sends a fixed reply, then stays
 * silent until the client leaves. ConnectTo times one connect and turns a Failure into an Outcome.
 * Cases expecting an answer get the long kAnswered limit, so only the reply can end them; time-out
 * cases get the short kTimeout.
 */
#include "platform/opcua/opcua_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/error.h"
#include "platform/opcua/opcua_binary.h"
#include "platform/opcua/opcua_status.h"
#include "testsupport/wait.h"

namespace velmori::opcua {
namespace {

// The limit of a client whose peer never answers: short, to keep the test quick.
constexpr std::chrono::milliseconds kTimeout{300};
// The limit of a client whose peer does answer, however late on a busy
// machine: its answer, not the limit, must end the wait.
constexpr std::chrono::milliseconds kAnswered = test::kWaitLimit;
// A client that gives up after kTimeout must be back long before this;
// it only tells a time-out from a hang.
constexpr std::chrono::seconds kHang{10};

// A listening socket on a free loopback port.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    // The zeroed address asks for port 0, so the kernel picks a free port, and getsockname reads
    // the chosen one back into `a`.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
    }
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd() const { return fd_; }
  uint16_t port() const { return port_; }
  std::string url() const { return "opc.tcp://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A peer that takes one connection, reads what the client says, answers
// with `reply` and then holds the connection open without a word until
// the client leaves.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::string reply, bool close_at_once = false)
      : thread_([this, reply = std::move(reply), close_at_once] { Serve(reply, close_at_once); }) {}
  ~ScriptedPeer() { thread_.join(); }
  std::string url() const { return listener_.url(); }

 private:
  static bool Wait(int fd) {
    pollfd p{fd, POLLIN, 0};
    // Ten seconds at most, so the thread ends even if no client ever connects.
    return poll(&p, 1, 10000) > 0;
  }
  void Serve(const std::string& reply, bool close_at_once) {
    if (!Wait(listener_.fd())) return;
    const int c = accept(listener_.fd(), nullptr, nullptr);
    if (c < 0) return;
    if (!close_at_once) {
      char buffer[4096];
      if (Wait(c)) (void)!recv(c, buffer, sizeof buffer, 0);
      (void)!send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      // Holds the connection until the client closes, errors, or stays silent for ten seconds.
      while (Wait(c) && recv(c, buffer, sizeof buffer, 0) > 0) {
      }
    }
    close(c);
  }

  Listener listener_;
  std::thread thread_;
};

struct Outcome {
  StatusCode status = status::kGood;
  std::string description;
  std::chrono::steady_clock::duration took{};
};

Outcome ConnectTo(const std::string& url, std::chrono::milliseconds timeout = kTimeout) {
  ClientOptions options;
  options.timeout = timeout;
  Outcome o;
  const auto start = std::chrono::steady_clock::now();
  try {
    Client::Connect(url, options);
  } catch (const Failure& f) {
    o.status = static_cast<StatusCode>(f.number());
    o.description = f.description();
  }
  o.took = std::chrono::steady_clock::now() - start;
  return o;
}

std::string Message(std::string_view type, std::string_view body) {
  BinaryWriter w;
  w.Raw(type);
  // The size counts the 8-byte header as well.
  w.UInt32(static_cast<uint32_t>(8 + body.size()));
  w.Raw(body);
  return w.Take();
}

std::string Acknowledge() {
  BinaryWriter body;
  for (uint32_t v : {0u, 65536u, 65536u, 0u, 0u}) body.UInt32(v);
  return Message("ACKF", body.bytes());
}

TEST(ClientConnectTest, NoServerOnThePort) {
  std::string url;
  {
    // The listener closes at the end of this block, so nothing listens on the port and the connect
    // is refused.
    Listener gone;
    url = gone.url();
  }
  const Outcome o = ConnectTo(url);
  EXPECT_EQ(o.status, status::kBadConnectionRejected) << o.description;
  EXPECT_NE(o.description.find("127.0.0.1:"), std::string::npos) << o.description;
}

TEST(ClientConnectTest, AServerThatAcceptsAndNeverAnswers) {
  Listener silent;  // the kernel accepts; nobody ever reads or writes
  const Outcome o = ConnectTo(silent.url());
  EXPECT_EQ(o.status, status::kBadTimeout) << o.description;
  // Returning before kHang shows the time-out ended the wait, not a hang.
  EXPECT_LT(o.took, kHang);
}

TEST(ClientConnectTest, PeersThatAreNoOpcUaServer) {
  BinaryWriter error_body;
  error_body.UInt32(status::kBadTcpEndpointUrlInvalid);
  error_body.String("unknown endpoint");
  const struct {
    const char* name;
    std::string reply;
    bool close_at_once;
    StatusCode status;
  } cases[] = {
      {"a web server", "HTTP/1.1 400 Bad Request\r\n\r\n", false,
       status::kBadTcpMessageTypeInvalid},
      {"closes at once", "", true, status::kBadConnectionClosed},
      {"an error instead of an acknowledge", Message("ERRF", error_body.bytes()), false,
       status::kBadTcpEndpointUrlInvalid},
      {"announces 2 GiB", std::string("ACKF\xFF\xFF\xFF\x7F", 8), false,
       status::kBadTcpMessageTooLarge},
      {"half an acknowledge, then silence", Acknowledge().substr(0, 20), false,
       status::kBadTimeout},
      {"acknowledges, then never opens the channel", Acknowledge(), false, status::kBadTimeout},
      {"a second hello", Message("HELF", std::string(24, '\0')), false,
       status::kBadTcpMessageTypeInvalid},
      {"an acknowledge with tiny buffers",
       Message("ACKF", std::string("\0\0\0\0\x10\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0", 20)), false,
       status::kBadDecodingError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer(c.reply, c.close_at_once);
    // Only the time-out cases use the short limit; every other case must be ended by the peer's
    // reply.
    const bool answered = c.status != status::kBadTimeout;
    const Outcome o = ConnectTo(peer.url(), answered ? kAnswered : kTimeout);
    EXPECT_EQ(o.status, c.status) << o.description;
    EXPECT_LT(o.took, kHang);
  }
}

TEST(ClientConnectTest, AnUrlThatIsNoOpcTcpUrl) {
  // The URL is refused before any connection is tried.
  EXPECT_EQ(ConnectTo("SV.OPCDAServer.1").status, status::kBadTcpEndpointUrlInvalid);
}

}  // namespace
}  // namespace velmori::opcua
