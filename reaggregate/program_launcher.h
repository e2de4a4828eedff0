#ifndef VELMORI_REAGGREGATE_PROGRAM_LAUNCHER_H_
#define VELMORI_REAGGREGATE_PROGRAM_LAUNCHER_H_

// The slot loop's launcher on a real installation: the programs of the
// program folder started as our children, the flag read from VELMORI.ini.

#include <sys/types.h>

#include <string>

#include "reaggregate/slot_loop.h"

namespace velmori {

class ProgramLauncher : public SlotLauncher {
 public:
  ProgramLauncher() = default;
  // A child still running when the launcher goes is waited for, so that
  // it leaves no zombie.
  ~ProgramLauncher() override;

  bool Start(const std::string& command_line) override;
  void WaitUntilEnded() override;
  std::string ReadRunningFlag() override;
  void Sleep(int ms) override;

 private:
  pid_t child_ = -1;
};

}  // namespace velmori

#endif  // VELMORI_REAGGREGATE_PROGRAM_LAUNCHER_H_
