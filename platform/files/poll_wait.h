#ifndef VELMORI_PLATFORM_FILES_POLL_WAIT_H_
#define VELMORI_PLATFORM_FILES_POLL_WAIT_H_

// Waiting on one descriptor with a deadline, for the conversations between
// programs and with outside servers, which must never wait without a limit.

#include <chrono>

namespace velmori {

// Whole milliseconds from now until `deadline`, at least 0.
long long MillisecondsLeft(std::chrono::steady_clock::time_point deadline);

// Waits until `fd` is ready for `events` (as poll(2) takes them) or has an
// error or hang-up to report. False when `deadline` passes first or poll
// fails; a signal does not end the wait.
bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_FILES_POLL_WAIT_H_
