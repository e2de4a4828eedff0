#include "reaggregate/program_launcher.h"

#include "core/config.h"
#include "platform/spawn.h"

namespace velmori {

ProgramLauncher::~ProgramLauncher() { WaitUntilEnded(); }

bool ProgramLauncher::Start(const std::string& command_line) {
  WaitUntilEnded();
  child_ = StartChildProgram(command_line);
  return child_ > 0;
}

void ProgramLauncher::WaitUntilEnded() {
  if (child_ <= 0) return;
  // The program reports its own failures in its error log; its status
  // tells the loop nothing more.
  WaitChildProgram(child_);
  child_ = -1;
}

std::string ProgramLauncher::ReadRunningFlag() { return ReadConfigValue("SYUKEI", "FLG"); }

void ProgramLauncher::Sleep(int ms) { SleepMs(ms); }

}  // namespace velmori
