// velmori-units [--root DIR] FOLDER: puts an installation on the plant's
// schedule (tools/systemd/units_run.h).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process/spawn.h"
#include "tools/systemd/units_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::error_code ec;
  // An error leaves cwd empty and is not reported.
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  const std::optional<velmori::UnitsRequest> request = velmori::ParseUnitsArgs(args, cwd);
  if (!request) {
    std::fprintf(stderr, "usage: velmori-units [--root DIR] FOLDER\n");
    // Status 2 marks a usage error.
    return 2;
  }
  velmori::UnitsSystem system;
  // Counts as running only if /run/systemd/system is a directory; an error counts as not running.
  system.systemd_running = std::filesystem::is_directory("/run/systemd/system", ec);
  system.run = [](const std::vector<std::string>& command) {
    // Flushes output first so it appears before systemctl's own.
    std::fflush(stdout);
    return velmori::RunProgramWaited(command);
  };
  return velmori::PutOnSchedule(*request, system);
}
