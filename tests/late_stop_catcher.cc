// Catches the stop signals only a while after its start, as a program
// whose start is slow (a loaded machine): its exit status tells what a stop
// that came meanwhile did. 3: caught as a stop; 4: no stop came.
#include <signal.h>

#include "platform/process/spawn.h"
#include "platform/process/stop_signal.h"

int main() {
  velmori::SleepFor(std::chrono::milliseconds(300));
  velmori::CatchStopSignals();
  for (int i = 0; i < 100 && velmori::StopSignal() == 0; ++i)
    velmori::SleepUnlessStopped(std::chrono::milliseconds(10));
  return velmori::StopSignal() == SIGTERM ? 3 : 4;
}
