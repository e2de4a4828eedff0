#include "platform/process/stop_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace velmori {
namespace {

// Each case runs in a child process of its own: the handlers and the
// recorded signal last for the life of a process.

TEST(StopSignalDeathTest, ASignalFromAnyThreadWakesAPauseAndIsKept) {
  EXPECT_EXIT(
      {
        CatchStopSignals();
        // Delivered to whichever thread the kernel picks, often not the
        // sleeping one.
        std::thread sender([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          kill(getpid(), SIGTERM);
        });
        const auto started = std::chrono::steady_clock::now();
        SleepUnlessStopped(std::chrono::minutes(10));
        const bool woke = std::chrono::steady_clock::now() - started < std::chrono::minutes(5);
        sender.join();
        // Every later pause is over at once.
        const auto again = std::chrono::steady_clock::now();
        SleepUnlessStopped(std::chrono::minutes(10));
        const bool again_woke = std::chrono::steady_clock::now() - again < std::chrono::minutes(5);
        _exit(woke && again_woke && StopSignal() == SIGTERM ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(StopSignalDeathTest, TheFirstSignalIsKeptAndASecondOneEndsTheProgram) {
  EXPECT_EXIT(
      {
        CatchStopSignals();
        raise(SIGHUP);
        if (StopSignal() != SIGHUP) _exit(1);
        raise(SIGINT);
        _exit(2);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

TEST(StopSignalDeathTest, ASignalIgnoredAtTheStartStaysIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        CatchStopSignals();
        raise(SIGHUP);
        if (StopSignal() != 0) _exit(1);
        raise(SIGTERM);
        _exit(StopSignal() == SIGTERM ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmori
