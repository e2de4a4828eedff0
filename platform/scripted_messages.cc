/*
 * Answers message boxes and file dialogs from a queue of scripted answers, recording each request
 * in asked_ before answering it. Show and Dialog take the front answer only when its kind fits the
 * request, while an OK-only box takes none. An empty queue or an answer of the wrong kind throws
 * std::logic_error.
 */
#include "platform/scripted_messages.h"

#include <stdexcept>

namespace velmori {

std::vector<std::string> ScriptedMessages::texts() const {
  std::vector<std::string> out;
  for (const Asked& a : asked_) {
    // Dialog records keep their start path in text, so only box records are kept here.
    if (a.kind == Kind::kBox) out.push_back(a.text);
  }
  return out;
}

MsgResult ScriptedMessages::Show(std::string_view text, std::string_view title,
                                 MsgButtons buttons, MsgIcon icon) {
  // Recorded before any throw, so asked() also lists a question the script did not expect.
  asked_.push_back({Kind::kBox, std::string(text), std::string(title), buttons, icon});
  // The queue is left as it is, so an answer meant for the next question stays in front.
  if (buttons == MsgButtons::kOk) return MsgResult::kOk;
  if (answers_.empty() || answers_.front().kind != Kind::kBox) {
    throw std::logic_error("unexpected question \"" + std::string(text) + "\" (" +
                           std::string(title) + ")");
  }
  const MsgResult result = answers_.front().result;
  answers_.pop_front();
  return result;
}

std::optional<std::string> ScriptedMessages::Dialog(Kind kind, std::string_view title,
                                                    std::string_view start_path) {
  asked_.push_back({kind, std::string(start_path), std::string(title), MsgButtons::kOk,
                    MsgIcon::kNone});
  // Every queued dialog answer carries kOpenFile, so only "not a box" is checked: one answer
  // serves open, save and folder dialogs alike.
  if (answers_.empty() || answers_.front().kind == Kind::kBox) {
    throw std::logic_error("unexpected dialog \"" + std::string(title) + "\"");
  }
  std::optional<std::string> path = std::move(answers_.front().path);
  answers_.pop_front();
  return path;
}

std::optional<std::string> ScriptedMessages::ChooseOpenFile(std::string_view title,
                                                            std::string_view start_path,
                                                            std::string_view) {
  return Dialog(Kind::kOpenFile, title, start_path);
}

std::optional<std::string> ScriptedMessages::ChooseSaveFile(std::string_view title,
                                                            std::string_view start_path,
                                                            std::string_view) {
  return Dialog(Kind::kSaveFile, title, start_path);
}

std::optional<std::string> ScriptedMessages::ChooseFolder(std::string_view title,
                                                          std::string_view start_path) {
  return Dialog(Kind::kFolder, title, start_path);
}

}  // namespace velmori
