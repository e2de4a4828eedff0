#include "platform/files/poll_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace velmori {

namespace {

// The longest single poll; a deadline further away is waited for in turns.
constexpr std::chrono::milliseconds kLongestPoll{1 << 30};

}  // namespace

long long MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
  return left > 0 ? left : 0;
}

bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const long long left = MillisecondsLeft(deadline);
    const long long wait = std::min<long long>(left, kLongestPoll.count());
    pollfd p{fd, events, 0};
    const int rc = poll(&p, 1, static_cast<int>(wait));
    if (rc > 0) return true;
    if (rc == 0) {
      if (wait < left) continue;  // only a turn of a longer wait has ended
      return false;
    }
    if (errno != EINTR) return false;
  }
}

}  // namespace velmori
