#ifndef VELMORI_TESTSUPPORT_SCRIPTED_MESSAGES_H_
#define VELMORI_TESTSUPPORT_SCRIPTED_MESSAGES_H_

// The seam as tests use it: each box and dialog takes the next answer of
// the script and is recorded. A box or dialog the script did not expect
// (no answer left, or an answer of the wrong kind) throws
// std::logic_error naming what was asked, so a test cannot pass by
// answering something other than what it meant to.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/notice/message_seam.h"

namespace velmori {

class ScriptedMessages : public MessageSeam {
 public:
  enum class Kind { kBox, kOpenFile, kSaveFile, kFolder, kFont, kColour };

  struct Asked {
    Kind kind = Kind::kBox;
    std::string text;  // the box's text, or the dialog's start path
    std::string title;
    MsgButtons buttons = MsgButtons::kOk;
    MsgIcon icon = MsgIcon::kNone;
    FontChoice font;            // what the font dialog opened on
    PlatformColour colour = 0;  // what the colour dialog opened on
  };

  // Queues the answer to the next question. A notice (an OK-only box)
  // takes none: it is always answered kOk.
  void Answer(MsgResult result) { answers_.push_back({Kind::kBox, result, std::nullopt}); }
  // Queues the answer to the next file or folder dialog; nothing cancels.
  void AnswerDialog(std::optional<std::string> path) {
    answers_.push_back({Kind::kOpenFile, MsgResult::kOk, std::move(path), {}, {}});
  }
  // Queue the answers to the next font and colour dialogs; nothing cancels.
  void AnswerFont(std::optional<FontChoice> font) {
    answers_.push_back({Kind::kFont, MsgResult::kOk, std::nullopt, std::move(font), {}});
  }
  void AnswerColour(std::optional<PlatformColour> colour) {
    answers_.push_back({Kind::kColour, MsgResult::kOk, std::nullopt, {}, colour});
  }

  const std::vector<Asked>& asked() const { return asked_; }
  // The texts of the boxes shown, in order.
  std::vector<std::string> texts() const;
  // True when every queued answer was used.
  bool done() const { return answers_.empty(); }
  void Clear() {
    asked_.clear();
    answers_.clear();
  }

  MsgResult Show(std::string_view text, std::string_view title, MsgButtons buttons,
                 MsgIcon icon) override;
  std::optional<std::string> ChooseOpenFile(std::string_view title, std::string_view start_path,
                                            std::string_view filter) override;
  std::optional<std::string> ChooseSaveFile(std::string_view title, std::string_view start_path,
                                            std::string_view filter) override;
  std::optional<std::string> ChooseFolder(std::string_view title,
                                          std::string_view start_path) override;
  std::optional<FontChoice> ChooseFont(const FontChoice& preset) override;
  std::optional<PlatformColour> ChooseColour(PlatformColour preset) override;

 private:
  struct QueuedAnswer {
    Kind kind;  // kBox, kOpenFile for any file or folder dialog, kFont, kColour
    MsgResult result;
    std::optional<std::string> path;
    std::optional<FontChoice> font;
    std::optional<PlatformColour> colour;
  };
  // The next answer, which must be of `kind`; throws otherwise.
  QueuedAnswer Take(Kind kind, std::string_view what);
  std::optional<std::string> Dialog(Kind kind, std::string_view title, std::string_view start_path);

  std::deque<QueuedAnswer> answers_;
  std::vector<Asked> asked_;
};

}  // namespace velmori

#endif  // VELMORI_TESTSUPPORT_SCRIPTED_MESSAGES_H_
