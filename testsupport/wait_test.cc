#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace velmori::test {
namespace {

using std::chrono::milliseconds;

TEST(WaitUntilTest, HoldsOnceAnotherThreadHasDoneIt) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(milliseconds(30));
    done = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
  worker.join();
}

TEST(WaitUntilTest, GivesUpAtTheLimitAndAsksOnceMoreThere) {
  int asked = 0;
  EXPECT_FALSE(WaitUntil([&] { return ++asked < 0; }, milliseconds(30)));
  EXPECT_GE(asked, 2);
  // A state that comes about during the last pause is still seen.
  asked = 0;
  EXPECT_TRUE(WaitUntil([&] { return ++asked == 2; }, milliseconds(0)));
}

}  // namespace
}  // namespace velmori::test
