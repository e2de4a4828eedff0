#ifndef VELMORI_CORE_RUN_RUN_STOP_H_
#define VELMORI_CORE_RUN_RUN_STOP_H_

// A run that SIGTERM, SIGINT or SIGHUP asked to stop (CatchStopSignals)
// ends at its next check point: between two tags or rows of a pass, before
// the backup phase, before it starts the next program. Nothing is half
// written there, and the run ends through its phase's handler as after a
// failure: the two report lines, the running flag "0", exit status 1.

#include <exception>

namespace velmori {

// A check point: throws the run's failure when a stop was asked.
void StopIfAsked();

// Whether `e` is that failure.
bool IsStop(const std::exception& e);

}  // namespace velmori

#endif  // VELMORI_CORE_RUN_RUN_STOP_H_
