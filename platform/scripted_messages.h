#ifndef VELMORI_PLATFORM_SCRIPTED_MESSAGES_H_
#define VELMORI_PLATFORM_SCRIPTED_MESSAGES_H_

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

#include "platform/message_seam.h"

namespace velmori {

class ScriptedMessages : public MessageSeam {
 public:
  enum class Kind { kBox, kOpenFile, kSaveFile, kFolder };

  struct Asked {
    Kind kind = Kind::kBox;
    std::string text;   // the box's text, or the dialog's start path
    std::string title;
    MsgButtons buttons = MsgButtons::kOk;
    MsgIcon icon = MsgIcon::kNone;
  };

  // Queues the answer to the next question. A notice (an OK-only box)
  // takes none: it is always answered kOk.
  void Answer(MsgResult result) { answers_.push_back({Kind::kBox, result, std::nullopt}); }
  // Queues the answer to the next file or folder dialog; nothing cancels.
  void AnswerDialog(std::optional<std::string> path) {
    answers_.push_back({Kind::kOpenFile, MsgResult::kOk, std::move(path)});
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

 private:
  struct QueuedAnswer {
    Kind kind;
    MsgResult result;
    std::optional<std::string> path;
  };
  std::optional<std::string> Dialog(Kind kind, std::string_view title,
                                    std::string_view start_path);

  std::deque<QueuedAnswer> answers_;
  std::vector<Asked> asked_;
};

}  // namespace velmori

#endif  // VELMORI_PLATFORM_SCRIPTED_MESSAGES_H_
