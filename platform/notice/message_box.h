#ifndef VELMORI_PLATFORM_NOTICE_MESSAGE_BOX_H_
#define VELMORI_PLATFORM_NOTICE_MESSAGE_BOX_H_

#include <string_view>

namespace velmori {

enum class MsgButtons { kOk, kYesNo };
enum class MsgIcon { kNone, kCritical, kQuestion, kExclamation, kInformation };
enum class MsgResult { kOk, kYes, kNo };

// Shows a modal message box and waits for the user's answer. The batch
// programs link no GUI library: the box is drawn by the helper program
// "velmori-msgbox" beside them. Without a display (a timer or cron start),
// or when the helper is missing or fails, nobody can answer: the box goes to
// standard error as "title: text" and `unattended_answer` is returned, so
// the run goes on as the caller chose. Keeping a trace in the error log is
// the caller's business.
MsgResult ShowMessageBox(std::string_view text, std::string_view title, MsgButtons buttons,
                         MsgIcon icon, MsgResult unattended_answer = MsgResult::kOk);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_NOTICE_MESSAGE_BOX_H_
