#ifndef VELMORI_REAGGREGATE_PROGRAM_LAUNCHER_H_
#define VELMORI_REAGGREGATE_PROGRAM_LAUNCHER_H_

// The slot loop's launcher on a real installation: the programs of the
// program folder started as our children, the flag read from VELMORI.ini.

#include <sys/types.h>

#include <string>

#include "reaggregate/slot_loop.h"

namespace velmori {

// How long a program that is stopped has to end by itself before it is
// killed. A run stops at its next tag or row; one that waits on a data
// source there gets it after that call's 30 s, and ends cleanly, with the
// flag down, rather than killed with the flag left up.
constexpr int kStopGraceMs = 35 * 1000;

class ProgramLauncher : public SlotLauncher {
 public:
  explicit ProgramLauncher(int stop_grace_ms = kStopGraceMs) : stop_grace_ms_(stop_grace_ms) {}
  // A child still running when the launcher goes is waited for, so that
  // it leaves no zombie.
  ~ProgramLauncher() override;

  bool Start(const std::string& command_line) override;
  bool WaitUntilEnded(int ms) override;
  void Stop() override;
  std::string ReadRunningFlag() override;
  void Sleep(int ms) override;
  int64_t ClockMs() override;

 private:
  void Reap();

  int stop_grace_ms_;
  pid_t child_ = -1;
};

// The loop's settings for this installation: the slot's limit for the
// number of tags in its master database, the least limit when that cannot
// be read.
SlotLoopSettings InstallationLoopSettings();

}  // namespace velmori

#endif  // VELMORI_REAGGREGATE_PROGRAM_LAUNCHER_H_
