/*
 * Puts an OK or Yes/No question to a separate helper program when a display is set; otherwise it
 * prints the question to standard error and returns the caller's chosen answer. ShowMessageBox
 * checks DISPLAY and WAYLAND_DISPLAY, then AskHelper spawns the helper with the question as
 * arguments and maps its exit code to a result. Any failure on that path falls back to the printed
 * line.
 */
#include "platform/notice/message_box.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/process/program_folder.h"

extern char** environ;

namespace velmori {

namespace {

constexpr char kHelper[] = "velmori-msgbox";

bool HaveDisplay() {
  // A variable set to an empty string counts as no display.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

const char* IconName(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::kCritical: return "critical";
    case MsgIcon::kQuestion: return "question";
    case MsgIcon::kExclamation: return "exclamation";
    case MsgIcon::kInformation: return "information";
    case MsgIcon::kNone: break;
  }
  return "none";
}

// Runs the helper and waits for it. Its exit code is the answer: 0 for OK
// or Yes, 1 for No. Anything else (no display after all, a crash) means
// nobody answered.
std::optional<MsgResult> AskHelper(std::string_view text, std::string_view title,
                                   MsgButtons buttons, MsgIcon icon) {
  const std::string helper = (ProgramFolder() / kHelper).string();
  // A missing or non-executable helper counts as no answer, before any spawn is tried.
  if (access(helper.c_str(), X_OK) != 0) return std::nullopt;

  std::string kind = buttons == MsgButtons::kYesNo ? "yesno" : "ok";
  std::string icon_name = IconName(icon);
  std::string title_arg(title);
  std::string text_arg(text);
  char* argv[] = {const_cast<char*>(helper.c_str()),
                  kind.data(),
                  icon_name.data(),
                  title_arg.data(),
                  text_arg.data(),
                  nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Closes every descriptor from 3 up in the child, so the helper inherits none of the caller's
  // files or sockets beyond standard input, output and error.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid;
  const int rc = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;

  int status = 0;
  pid_t waited;
  // Only an interrupting signal makes the wait repeat, so the helper's status is not lost.
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid || !WIFEXITED(status)) return std::nullopt;
  switch (WEXITSTATUS(status)) {
    case 0: return buttons == MsgButtons::kYesNo ? MsgResult::kYes : MsgResult::kOk;
    case 1:
      // Exit code 1 from an OK box is not a valid answer and falls through to no answer.
      if (buttons == MsgButtons::kYesNo) return MsgResult::kNo;
      break;
  }
  return std::nullopt;
}

}  // namespace

MsgResult ShowMessageBox(std::string_view text, std::string_view title, MsgButtons buttons,
                         MsgIcon icon, MsgResult unattended_answer) {
  if (HaveDisplay()) {
    if (std::optional<MsgResult> answer = AskHelper(text, title, buttons, icon)) return *answer;
  }
  // Text inside the programs is UTF-8, as a terminal or a log file expects.
  std::string line(title);
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return unattended_answer;
}

}  // namespace velmori
