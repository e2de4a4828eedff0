#ifndef VELMORI_PLATFORM_NOTICE_MESSAGE_SEAM_H_
#define VELMORI_PLATFORM_NOTICE_MESSAGE_SEAM_H_

// Every question, notice and common dialog of the desktop programs goes
// through one seam, so that the logic behind a form asks its questions
// without knowing who answers: the real seam shows Qt's boxes and dialogs
// (platform/qt), the scripted one answers from a script and records what
// was asked, so a test checks each text and title.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/notice/message_box.h"

namespace velmori {

// A font as the font dialog takes and gives it.
struct FontChoice {
  std::string face;
  bool bold = false;
  bool italic = false;
  double size = 0;  // points; may have a decimal part (10.5)

  friend bool operator==(const FontChoice&, const FontChoice&) = default;
};

// Colours are in the form the plant's configuration stores them: red in
// the lowest byte, green in the next, blue in the third, the top byte 0.
// A value with its top bit set is a system colour (0x8000000F the button
// face), which the real seam shows as the desktop's colour of that kind.
using PlatformColour = int32_t;

class MessageSeam {
 public:
  virtual ~MessageSeam() = default;

  // A modal box; returns the button pressed.
  virtual MsgResult Show(std::string_view text, std::string_view title, MsgButtons buttons,
                         MsgIcon icon) = 0;

  // The file dialogs. `filter` is in Qt's form ("データベース (*.mdb)");
  // nothing when the user cancels. The save dialog takes an existing file
  // without a question: what is done with it is the caller's to ask.
  virtual std::optional<std::string> ChooseOpenFile(std::string_view title,
                                                    std::string_view start_path,
                                                    std::string_view filter) = 0;
  virtual std::optional<std::string> ChooseSaveFile(std::string_view title,
                                                    std::string_view start_path,
                                                    std::string_view filter) = 0;
  virtual std::optional<std::string> ChooseFolder(std::string_view title,
                                                  std::string_view start_path) = 0;

  // The font dialog over the screen's fonts, opened on `preset`; the
  // colour dialog, opened on `preset`. Nothing when the user cancels.
  virtual std::optional<FontChoice> ChooseFont(const FontChoice& preset) = 0;
  virtual std::optional<PlatformColour> ChooseColour(PlatformColour preset) = 0;

  // Shorthands for the two shapes almost every form uses.
  void Notice(std::string_view text, std::string_view title, MsgIcon icon = MsgIcon::kInformation) {
    Show(text, title, MsgButtons::kOk, icon);
  }
  bool AskYesNo(std::string_view text, std::string_view title, MsgIcon icon = MsgIcon::kQuestion) {
    return Show(text, title, MsgButtons::kYesNo, icon) == MsgResult::kYes;
  }
};

}  // namespace velmori

#endif  // VELMORI_PLATFORM_NOTICE_MESSAGE_SEAM_H_
