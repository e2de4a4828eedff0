// db-maint: the online copy and the compaction of 設定's database
// maintenance, from a command line, for scripts that exercise them while
// the batch programs run (scripts/soak.sh). Every question is answered
// with yes; every notice goes to standard error.
//
//   db-maint copy TARGET    both databases copied, the data one to TARGET
//   db-maint compact        the data database compacted in place
//
// It works on the installation it lies in, as 設定 does. Exit status 0
// when the step was done, 1 when it failed (the notice says why).

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/notice/message_seam.h"
#include "settings/db_maintenance.h"
#include "settings/launch.h"
#include "settings/session.h"
#include "tools/tool_main.h"

namespace velmori {
namespace {

class YesToAll : public MessageSeam {
 public:
  MsgResult Show(std::string_view text, std::string_view title, MsgButtons buttons,
                 MsgIcon) override {
    std::fprintf(stderr, "db-maint: %.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
    if (buttons == MsgButtons::kOk) return MsgResult::kOk;
    return MsgResult::kYes;
  }
  std::optional<std::string> ChooseOpenFile(std::string_view, std::string_view,
                                            std::string_view) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseSaveFile(std::string_view, std::string_view,
                                            std::string_view) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseFolder(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  std::optional<FontChoice> ChooseFont(const FontChoice&) override { return std::nullopt; }
  std::optional<PlatformColour> ChooseColour(PlatformColour) override { return std::nullopt; }
};

int Main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  SettingsSession session;
  session.SetPaths(ReadSettingsPaths());
  YesToAll seam;
  if (command == "copy" && argc == 3) return DbCopy(session, argv[2], seam) ? 0 : 1;
  if (command == "compact" && argc == 2) return CompactDataDatabase(session, seam) ? 0 : 1;
  std::fprintf(stderr, "usage: db-maint copy TARGET\n       db-maint compact\n");
  return 2;
}

}  // namespace
}  // namespace velmori

int main(int argc, char** argv) {
  return velmori::RunTool("db-maint", [&] { return velmori::Main(argc, argv); });
}
