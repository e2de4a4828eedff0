#include "core/log/error_log.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/config/install_names.h"
#include "platform/base/cp932.h"
#include "platform/db/db.h"
#include "platform/files/fd.h"
#include "platform/files/file_modes.h"
#include "platform/process/program_folder.h"

namespace velmori {
namespace {

std::string& ProgramNameStorage() {
  static std::string name;
  return name;
}

std::string& NamedSlotStorage() {
  static std::string name;
  return name;
}

}  // namespace

// The server shows printable ASCII only: the programs with Japanese names
// go by what they do there.
std::string ServerApplicationNameOf(const std::string& program) {
  static const std::pair<std::string_view, std::string_view> kAscii[] = {
      {"集計", "hourly"}, {"再集計", "reaggregate"}, {"設定", "settings"}};
  for (const auto& [name, ascii] : kAscii) {
    if (program == name) return "velmori-" + std::string(ascii);
  }
  return "velmori-" + program;
}

void SetProgramName(std::string name) {
  db::SetServerApplicationName(ServerApplicationNameOf(name));
  ProgramNameStorage() = std::move(name);
  // Every program names itself first, before it opens a database; this is
  // where it learns to say that a database lies on a network file system.
  db::SetNetworkDatabaseNotice([](const std::string& path) {
    try {
      WriteErrorLog(kNetworkDatabaseMessage, path, kErrorLogIndex);
    } catch (const std::exception&) {
      // Only a warning: a log that cannot be written must not stop the run.
    }
  });
}
const std::string& ProgramName() { return ProgramNameStorage(); }

std::string ErrorLogLine(DateTime at, std::string_view message, std::string_view value,
                         int16_t index) {
  const CivilTime c = ToCivil(at);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%d/%d/%d  %02d:%02d:%02d    ", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  std::string line = stamp;
  line.append(message);
  line.append("   Value:");
  line.append(value);
  line.append("   Index:");
  line.append(std::to_string(index));
  return line;
}

std::string FailureDetail(const Failure& failure) {
  std::string detail = "ｴﾗｰ番号 ";
  if (failure.number() >= 0) detail += ' ';
  detail += std::to_string(failure.number());
  detail += failure.source().empty() ? ProgramName() : failure.source();
  detail += " でｴﾗｰが発生しました。";
  detail += '\r';
  detail += failure.description();
  return detail;
}

std::filesystem::path ErrorLogPath(const std::filesystem::path& program_folder, DateTime day) {
  const CivilTime c = ToCivil(day);
  char name[32];
  std::snprintf(name, sizeof name, "%04d%02d%02d.TXT", c.year, c.month, c.day);
  return program_folder / install::kLogFolder / name;
}

void WriteErrorLog(std::string_view message, std::string_view value, int16_t index) {
  namespace fs = std::filesystem;
  const DateTime now = Now();
  const fs::path file = ErrorLogPath(ProgramFolder(), now);
  const fs::path folder = file.parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    if (const int e = MakeFolders(folder); e != 0) {
      throw Failure(err::kPathNotFound, ProgramName(),
                    "cannot make the log folder " + folder.string() + ": " +
                        std::system_category().message(e));
    }
  }

  // One write of the whole line, in append mode, so lines of programs that
  // log at the same moment do not interleave.
  const std::string bytes = Utf8ToCp932(ErrorLogLine(now, message, value, index)) + "\r\n";
  // A new day's log is the owner's alone from its first line.
  Fd fd = Fd::Open(file, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, kOwnFileMode);
  if (fd.valid() && SetMode(fd.get(), kOwnFileMode) != 0) fd = Fd();
  if (!fd.valid() && errno == EEXIST) fd = Fd::Open(file, O_WRONLY | O_APPEND);
  if (!fd.valid()) {
    throw Failure(err::kPathFileAccess, ProgramName(), "cannot open the log " + file.string());
  }
  const bool written = WriteAll(fd.get(), bytes) == 0;
  const bool closed = fd.Close() == 0;
  if (!written || !closed) {
    throw Failure(err::kDiskFull, ProgramName(), "cannot write the log " + file.string());
  }
}

void ReportRunFailure(std::string_view phase_text, const Failure& failure) noexcept {
  const std::string detail = FailureDetail(failure);
  const std::string& slot = NamedSlot();
  try {
    WriteErrorLog(phase_text, slot, kErrorLogIndex);
    WriteErrorLog(detail, slot, kErrorLogIndex);
  } catch (const std::exception& e) {
    std::cerr << phase_text << "\n" << detail << "\n";
    if (!slot.empty()) std::cerr << "(slot: " << slot << ")\n";
    std::cerr << "(error log not written: " << e.what() << ")\n";
  }
}

SlotNaming::SlotNaming(std::string name) { NamedSlotStorage() = std::move(name); }
SlotNaming::~SlotNaming() { NamedSlotStorage().clear(); }

const std::string& NamedSlot() { return NamedSlotStorage(); }

Failure AsFailure(const std::exception& e) {
  if (auto* f = dynamic_cast<const Failure*>(&e)) return *f;
  return Failure(err::kApplicationDefined, ProgramName(), e.what());
}

}  // namespace velmori
