/*
 * Finds running processes by scanning /proc for entries whose command line contains a marker, and
 * captures a shell command's standard output through a pipe. Each /proc file is read through
 * descriptors, so a process that has already gone is skipped rather than failing the whole scan.
 */
#include "testsupport/processes.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/files/fd.h"

namespace velmori::test {

std::vector<RunningProcess> ProcessesMentioning(const std::string& marker) {
  std::vector<RunningProcess> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    // Only all-digit names under /proc are process ids; entries such as "self" are passed over.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // Read through descriptors, which say so when the process has gone
    // meanwhile; a stream would throw.
    std::string cmdline;
    if (ReadFileWhole(entry.path() / "cmdline", &cmdline) != 0) continue;
    if (cmdline.find(marker) == std::string::npos) continue;
    std::string name;
    if (ReadFileWhole(entry.path() / "comm", &name) != 0) continue;
    // comm ends the name with a newline, dropped so the name reads as "soffice.bin".
    if (!name.empty() && name.back() == '\n') name.pop_back();
    found.push_back({static_cast<pid_t>(std::stol(pid)), name});
  }
  return found;
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace velmori::test
