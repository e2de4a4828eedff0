/*
 * Implements the scripted seam: each call appends an Asked record, then Take pops the front of the
 * answer queue and checks its kind, so answers must be queued in the order the code asks for them.
 * OK-only boxes are recorded but use no answer. File, save and folder dialogs share one kind of
 * answer.
 */
#include "testsupport/scripted_messages.h"

#include <stdexcept>

namespace velmori {

std::vector<std::string> ScriptedMessages::texts() const {
  std::vector<std::string> out;
  for (const Asked& a : asked_) {
    // Only box entries count; dialog records keep their start path in text as well.
    if (a.kind == Kind::kBox) out.push_back(a.text);
  }
  return out;
}

MsgResult ScriptedMessages::Show(std::string_view text, std::string_view title, MsgButtons buttons,
                                 MsgIcon icon) {
  asked_.push_back({.kind = Kind::kBox,
                    .text = std::string(text),
                    .title = std::string(title),
                    .buttons = buttons,
                    .icon = icon});
  // An OK-only box needs no scripted answer: Show("Saved", "Export", kOk, …) returns kOk and
  // leaves the queue untouched.
  if (buttons == MsgButtons::kOk) return MsgResult::kOk;
  return Take(Kind::kBox, "question \"" + std::string(text) + "\" (" + std::string(title) + ")")
      .result;
}

ScriptedMessages::QueuedAnswer ScriptedMessages::Take(Kind kind, std::string_view what) {
  // An empty queue or a front answer of another kind throws, and nothing is popped.
  if (answers_.empty() || answers_.front().kind != kind) {
    throw std::logic_error("unexpected " + std::string(what));
  }
  QueuedAnswer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

std::optional<std::string> ScriptedMessages::Dialog(Kind kind, std::string_view title,
                                                    std::string_view start_path) {
  // The record keeps the kind actually asked for (open, save or folder) so a test can tell them
  // apart, while the answer used is always the kOpenFile one.
  asked_.push_back({.kind = kind, .text = std::string(start_path), .title = std::string(title)});
  // One kind of answer serves the file and folder dialogs alike.
  return Take(Kind::kOpenFile, "dialog \"" + std::string(title) + "\"").path;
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

std::optional<FontChoice> ScriptedMessages::ChooseFont(const FontChoice& preset) {
  asked_.push_back({.kind = Kind::kFont, .font = preset});
  return Take(Kind::kFont, "font dialog").font;
}

std::optional<PlatformColour> ScriptedMessages::ChooseColour(PlatformColour preset) {
  asked_.push_back({.kind = Kind::kColour, .colour = preset});
  return Take(Kind::kColour, "colour dialog").colour;
}

}  // namespace velmori
