#include "enginewatch/engine_watch.h"

#include <exception>
#include <filesystem>
#include <utility>

namespace velmori {

EngineWatch::EngineWatch(Hooks hooks, std::string command_line)
    : hooks_(std::move(hooks)), command_line_(std::move(command_line)) {}

EngineWatch::Check EngineWatch::RunCheck() {
  std::string failure = command_line_;
  try {
    if (hooks_.engine_window_found()) {
      failing_ = false;
      return Check::kEngineFound;
    }
    if (hooks_.start(command_line_)) {
      failing_ = false;
      return Check::kEngineStarted;
    }
  } catch (const std::exception& e) {
    // The run folder cannot be reached, say: the check runs from a timer,
    // and a failure must neither end the watch nor go unseen.
    failure += ": " + std::string(e.what());
  }
  if (!failing_) hooks_.log(kEngineStartFailedMessage, failure);
  failing_ = true;
  return Check::kStartFailed;
}

std::string EngineCommandLine(const std::string& program_folder) {
  return "\"" + (std::filesystem::path(program_folder) / kEngineProgram).string() + "\"";
}

bool StartsMinimised(std::string_view argument) { return argument == "1"; }

}  // namespace velmori
