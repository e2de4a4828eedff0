#ifndef VELMORI_PLATFORM_MESSAGE_SEAM_H_
#define VELMORI_PLATFORM_MESSAGE_SEAM_H_

// Every question, notice and common dialog of the desktop programs goes
// through one seam, so that the logic behind a form asks its questions
// without knowing who answers: the real seam shows Qt's boxes and dialogs
// (platform/qt), the scripted one answers from a script and records what
// was asked, so a test checks each text and title.

#include <optional>
#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace velmori {

class MessageSeam {
 public:
  virtual ~MessageSeam() = default;

  // A modal box; returns the button pressed.
  virtual MsgResult Show(std::string_view text, std::string_view title, MsgButtons buttons,
                         MsgIcon icon) = 0;

  // The file dialogs. `filter` is in Qt's form ("データベース (*.mdb)");
  // nothing when the user cancels.
  virtual std::optional<std::string> ChooseOpenFile(std::string_view title,
                                                    std::string_view start_path,
                                                    std::string_view filter) = 0;
  virtual std::optional<std::string> ChooseSaveFile(std::string_view title,
                                                    std::string_view start_path,
                                                    std::string_view filter) = 0;
  virtual std::optional<std::string> ChooseFolder(std::string_view title,
                                                  std::string_view start_path) = 0;

  // Shorthands for the two shapes almost every form uses.
  void Notice(std::string_view text, std::string_view title,
              MsgIcon icon = MsgIcon::kInformation) {
    Show(text, title, MsgButtons::kOk, icon);
  }
  bool AskYesNo(std::string_view text, std::string_view title,
                MsgIcon icon = MsgIcon::kQuestion) {
    return Show(text, title, MsgButtons::kYesNo, icon) == MsgResult::kYes;
  }
};

}  // namespace velmori

#endif  // VELMORI_PLATFORM_MESSAGE_SEAM_H_
