#ifndef VELMORI_PLATFORM_PROCESS_STOP_SIGNAL_H_
#define VELMORI_PLATFORM_PROCESS_STOP_SIGNAL_H_

// SIGTERM, SIGINT and SIGHUP as a request to stop. The handler only
// records the signal and wakes the pauses; the program looks at it at
// points of its own choosing, where nothing is half written, and ends
// there as after a failure. Nothing else can be done safely inside a
// signal handler.

#include <chrono>

namespace velmori {

// Installs the handlers once per process; later calls do nothing. A signal
// that the process was started with ignored (nohup, a background job)
// stays ignored. After the first of the three signals a second one ends
// the program at once, as any of them did before: a program that waits on
// something that never answers can still be ended. Programs started from
// here get the default actions back as they start. The three are let in
// (unblocked) once the handlers are there, for a program started with them
// held (StopsAtStart::kHeldUntilCaught).
void CatchStopSignals();

// The signal that asked this process to stop, or 0.
int StopSignal();

// "SIGTERM", "SIGINT" or "SIGHUP"; "signal" for any other.
const char* StopSignalName(int signal);

// Sleeps for `pause`, or returns as soon as a stop is asked (at once when
// it was asked before). Without the handlers it is a plain sleep.
void SleepUnlessStopped(std::chrono::milliseconds pause);

// What WaitReadyUnlessStopped ended with.
enum class WaitEnd { kReady, kDeadline, kStopped };

// Waits until `fd` is ready for `events` (as poll(2) takes them) or has an
// error or hang-up to report, as WaitReady does, and also ends as soon as a
// stop is asked (at once when it was asked before): for the waits on an
// outside server, which a stop must not outlast. A poll that fails ends it
// as the deadline does.
WaitEnd WaitReadyUnlessStopped(int fd, short events,
                               std::chrono::steady_clock::time_point deadline);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PROCESS_STOP_SIGNAL_H_
