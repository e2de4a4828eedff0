#ifndef VELMORI_REAGGREGATE_PROGRAM_LAUNCHER_H_
#define VELMORI_REAGGREGATE_PROGRAM_LAUNCHER_H_

// The slot loop's launcher on a real installation: the programs of the
// program folder started as our children, the flag read from VELMORI.ini.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/config/config_reads.h"
#include "reaggregate/slot_loop.h"

namespace velmori {

// How long a program that is stopped has to end by itself before it is
// killed. A run stops at its next tag or row; one that waits on a data
// source there gets it after that call's 30 s, and ends cleanly, with the
// flag down, rather than killed with the flag left up.
constexpr std::chrono::seconds kStopGrace{35};

class ProgramLauncher : public SlotLauncher {
 public:
  explicit ProgramLauncher(std::chrono::milliseconds stop_grace = kStopGrace)
      : stop_grace_(stop_grace) {}
  // A child still running when the launcher goes is waited for, so that
  // it leaves no zombie.
  ~ProgramLauncher() override;

  bool Start(const std::string& command_line) override;
  bool WaitUntilEnded(std::chrono::milliseconds limit) override;
  void Stop() override;
  std::string ReadRunningFlag() override;
  void Sleep(std::chrono::milliseconds pause) override;
  std::chrono::milliseconds Clock() override;

 private:
  void Reap();

  std::chrono::milliseconds stop_grace_;
  pid_t child_ = -1;
};

// The loop's settings for this installation: the slot's limit for the
// number of tags in its master database, the least limit when that cannot
// be read.
SlotLoopSettings InstallationLoopSettings();

// Where 再集計 reads VELMORI.ini (core/config/config_reads.h): the flag of a
// running aggregation, the master database it reads the tags of, and
// whether 5-minute data are kept, which its range form asks.
std::vector<ConfigReading> ReaggregateConfigReads();

}  // namespace velmori

#endif  // VELMORI_REAGGREGATE_PROGRAM_LAUNCHER_H_
