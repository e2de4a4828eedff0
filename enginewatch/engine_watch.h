#ifndef VELMORI_ENGINEWATCH_ENGINE_WATCH_H_
#define VELMORI_ENGINEWATCH_ENGINE_WATCH_H_

// The watch over the collection engine: at every check, the engine's main
// window is looked for and, when it has gone, the engine's program is
// started. A start that fails is logged, once for a run of failing checks,
// so that a watch left alone for a night writes one line, not a thousand.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace velmori {

// How often the engine is looked for.
inline constexpr std::chrono::seconds kEngineCheckInterval{30};

// The engine's window and program as the watch knows them.
inline constexpr std::string_view kEngineWindowClass = "ThunderRT6FormDC";
inline constexpr std::string_view kEngineWindowCaption = "LXEngine";
inline constexpr std::string_view kEngineProgram = "LXEngine";

// The log line of a start that failed; its value is the command line.
inline constexpr std::string_view kEngineStartFailedMessage = "LXEngine起動エラー発生";

class EngineWatch {
 public:
  struct Hooks {
    std::function<bool()> engine_window_found;
    // Starts the engine's program; false when it cannot be started.
    std::function<bool(const std::string& command_line)> start;
    std::function<void(std::string_view message, std::string_view value)> log;
  };

  enum class Check {
    kEngineFound,    // nothing to do
    kEngineStarted,  // the window had gone; the program was started
    kStartFailed,    // the window had gone and the program could not be
                     // started, or the look itself failed
  };

  // `command_line` starts the engine: its program in the program folder,
  // without argument.
  EngineWatch(Hooks hooks, std::string command_line);

  Check RunCheck();

 private:
  Hooks hooks_;
  std::string command_line_;
  bool failing_ = false;  // the last start failed and has been logged
};

// The command line of the engine in `program_folder`: its path in double
// quotes (a folder may hold blanks) and no argument.
std::string EngineCommandLine(const std::string& program_folder);

// Whether the watch opens minimised: its command line is exactly "1".
bool StartsMinimised(std::string_view argument);

}  // namespace velmori

#endif  // VELMORI_ENGINEWATCH_ENGINE_WATCH_H_
