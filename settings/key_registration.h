#ifndef VELMORI_SETTINGS_KEY_REGISTRATION_H_
#define VELMORI_SETTINGS_KEY_REGISTRATION_H_

// "登  録" of a dialog over its key table, the same for every such dialog:
// the dialog's own checks, the rows' check, the question, then every row
// written in one write of the file, a failed write told.

#include <functional>
#include <span>

#include "platform/notice/message_seam.h"
#include "settings/config_file.h"
#include "settings/error_notice.h"
#include "settings/key_table.h"

namespace velmori {

template <typename State>
struct KeyRegistration {
  std::span<const KeyRow<State>> rows;
  // Checks of the dialog's own, made before the rows': each tells its
  // notice itself and answers false to refuse.
  std::function<bool()> checks;
  const char* question = kAskRegister;
  // What the registration changes besides the file, once the keys are
  // written.
  std::function<void()> then;
  // A failure of the write or of `then` is told as ErrorNoticeText with
  // this text and the registration answers false; without it the failure
  // goes to the caller.
  const char* failed_text = nullptr;
};

// True when the keys were written, a key the file refused included (its
// notice has told the engineer); false when a check refused, the answer
// was No, or a failure was told.
template <typename State>
bool RegisterKeys(const KeyRegistration<State>& registration, const State& state, ConfigFile& file,
                  MessageSeam& seam) {
  if (registration.checks && !registration.checks()) return false;
  if (!CheckKeys(registration.rows, state, seam)) return false;
  if (!seam.AskYesNo(registration.question, kNoticeTitle)) return false;
  const auto write = [&] {
    WriteKeys(registration.rows, state, file, seam);
    if (registration.then) registration.then();
  };
  if (registration.failed_text == nullptr) {
    write();
    return true;
  }
  return NoticeOnFailure(seam, registration.failed_text, write);
}

}  // namespace velmori

#endif  // VELMORI_SETTINGS_KEY_REGISTRATION_H_
