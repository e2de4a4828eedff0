#ifndef VELMORI_TESTSUPPORT_UNANSWERING_SERVER_H_
#define VELMORI_TESTSUPPORT_UNANSWERING_SERVER_H_

// A database server that does not answer, as a client meets one, and the
// stop that ends a wait on it: for the tests of how long a connection
// waits and what ends the wait.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace velmori::test {

// The process `pid` stopped until this goes: it takes and answers nothing,
// but the system still completes the connection attempts to it and keeps
// its connections up. Whatever happens to the test, the process is not
// left stopped with the locks it holds.
class StoppedProcess {
 public:
  explicit StoppedProcess(pid_t pid) : pid_(pid) { EXPECT_EQ(kill(pid_, SIGSTOP), 0); }
  ~StoppedProcess() { kill(pid_, SIGCONT); }
  StoppedProcess(const StoppedProcess&) = delete;
  StoppedProcess& operator=(const StoppedProcess&) = delete;

 private:
  pid_t pid_;
};

// A listener on the loopback that never takes a connection.
class UnansweringListener {
 public:
  enum Queue {
    // The system completes a few connection attempts, on which nothing is
    // ever said.
    kRoom,
    // Its queue of connections full: the system drops every further
    // attempt unanswered, as a PC that is off leaves it.
    kFull,
  };

  explicit UnansweringListener(Queue queue) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(listen(fd_, queue == kFull ? 0 : 4), 0);
    EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size), 0);
    port_ = ntohs(address.sin_port);
    if (queue == kFull) {
      // The one connection a queue of none holds, never taken.
      filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      EXPECT_EQ(connect(filler_, reinterpret_cast<sockaddr*>(&address), size), 0);
    }
  }
  ~UnansweringListener() {
    if (filler_ >= 0) close(filler_);
    close(fd_);
  }
  UnansweringListener(const UnansweringListener&) = delete;
  UnansweringListener& operator=(const UnansweringListener&) = delete;

  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_;
  int filler_ = -1;
  int port_ = 0;
};

// Asks this process to stop (SIGTERM) a moment after it is made, from a
// thread of its own, while the test waits; that thread ends with this.
class StopSoon {
 public:
  StopSoon()
      : thread_([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          kill(getpid(), SIGTERM);
        }) {}
  ~StopSoon() { thread_.join(); }
  StopSoon(const StopSoon&) = delete;
  StopSoon& operator=(const StopSoon&) = delete;

 private:
  std::thread thread_;
};

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_UNANSWERING_SERVER_H_
