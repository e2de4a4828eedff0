#include "settings/outside_program.h"

#include <cstdio>
#include <exception>

#include "core/log/error_log.h"
#include "platform/process/program_folder.h"
#include "platform/process/spawn.h"
#include "settings/error_notice.h"

namespace velmori {
namespace {

std::string_view NameOf(std::string_view program) {
  if (program.size() >= 4 && program.substr(program.size() - 4) == ".exe") {
    program.remove_suffix(4);
  }
  return program;
}

}  // namespace

std::string NotStartedText(std::string_view program) {
  const std::string name(NameOf(program));
  return name + "を起動できません " + (ProgramFolder() / name).string();
}

bool StartOutsideProgram(std::string_view program, std::string_view argument, MessageSeam& seam) {
  // The program is looked for in the program folder by its name alone, so
  // a folder whose path holds blanks needs no quoting.
  std::string command_line(program);
  if (!argument.empty()) command_line += " " + std::string(argument);
  if (StartProgram(command_line)) return true;
  const std::string name(NameOf(program));
  const std::string text = NotStartedText(program);
  // The log first: the engineer may leave the box standing.
  try {
    WriteErrorLog("設定 " + name + "起動エラー発生", (ProgramFolder() / name).string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "設定: %s (%s)\n", text.c_str(), e.what());
  }
  seam.Notice(text, kNoticeTitle, MsgIcon::kExclamation);
  return false;
}

}  // namespace velmori
