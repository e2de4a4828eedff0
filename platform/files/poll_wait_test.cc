#include "platform/files/poll_wait.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "gtest/gtest.h"

namespace velmori {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class PollWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0); }
  void TearDown() override {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  int fds_[2] = {-1, -1};
};

TEST_F(PollWaitTest, MillisecondsLeftNeverGoesBelowZero) {
  EXPECT_EQ(MillisecondsLeft(steady_clock::now() - milliseconds(5000)), 0);
  const long long left = MillisecondsLeft(steady_clock::now() + milliseconds(60000));
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 60000);
}

TEST_F(PollWaitTest, TellsReadinessAndGivesUpAtThePassedDeadline) {
  // Nothing to read, and the deadline has passed: no wait at all.
  EXPECT_FALSE(WaitReady(fds_[0], POLLIN, steady_clock::now() - milliseconds(1)));
  EXPECT_FALSE(WaitReady(fds_[0], POLLIN, steady_clock::now() + milliseconds(20)));
  // Room to write is there at once.
  EXPECT_TRUE(WaitReady(fds_[0], POLLOUT, steady_clock::now()));
  ASSERT_EQ(write(fds_[1], "x", 1), 1);
  EXPECT_TRUE(WaitReady(fds_[0], POLLIN, steady_clock::now()));
  // A peer that has gone is news too: the reader learns it from its read.
  close(fds_[1]);
  fds_[1] = -1;
  char c;
  ASSERT_EQ(read(fds_[0], &c, 1), 1);
  EXPECT_TRUE(WaitReady(fds_[0], POLLIN, steady_clock::now() + milliseconds(60000)));
}

TEST_F(PollWaitTest, ASignalDoesNotEndTheWait) {
  // A handler without SA_RESTART, so the signal interrupts poll with EINTR.
  struct sigaction action {
  }, old{};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  const pthread_t waiter = pthread_self();
  std::thread peer([&] {
    // Signals until the waiter is surely inside its wait, then writes.
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(milliseconds(20));
      pthread_kill(waiter, SIGUSR1);
    }
    (void)!write(fds_[1], "x", 1);
  });
  const bool ready = WaitReady(fds_[0], POLLIN, steady_clock::now() + milliseconds(60000));
  peer.join();
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_TRUE(ready);
}

}  // namespace
}  // namespace velmori
