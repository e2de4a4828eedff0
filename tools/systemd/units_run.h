#ifndef VELMORI_TOOLS_SYSTEMD_UNITS_RUN_H_
#define VELMORI_TOOLS_SYSTEMD_UNITS_RUN_H_

// velmori-units [--root DIR] FOLDER: puts the installation FOLDER on the
// plant's schedule. It looks at the folder once, through one open folder
// (platform/files/checked_folder.h), plans the drop-ins from what it read
// (units_plan.h), writes them and has systemd take them.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmori {

struct UnitsRequest {
  // The system tree the units serve, as `systemctl --root` takes it: its
  // systemd is not asked to start anything. Empty: this system's.
  std::filesystem::path root;
  std::filesystem::path folder;  // absolute, lexically normal, as the units see it
};

// The request of a command line (the arguments after the program's name),
// FOLDER relative to `cwd` when not absolute; nothing for a wrong one.
// "--root /" is this system.
std::optional<UnitsRequest> ParseUnitsArgs(const std::vector<std::string>& args,
                                           const std::filesystem::path& cwd);

// The running system as velmori-units sees it.
struct UnitsSystem {
  std::filesystem::path tree = "/";  // where this system's files lie
  bool systemd_running = false;      // /run/systemd/system is there
  // Runs a command (systemctl) and gives its exit status.
  std::function<int(const std::vector<std::string>& argv)> run;
  // Told each folder opened on the way to FOLDER (a test's hook).
  std::function<void(const std::filesystem::path& opened)> after_open;
};

// The exit statuses besides 0 and the usage's 2.
inline constexpr int kUnitsRefused = 1;  // nothing was changed, or systemctl failed

// Does the work, telling what it did on standard output and why not on
// standard error; the exit status.
int PutOnSchedule(const UnitsRequest& request, const UnitsSystem& system);

}  // namespace velmori

#endif  // VELMORI_TOOLS_SYSTEMD_UNITS_RUN_H_
