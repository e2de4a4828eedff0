#include "core/log/notice.h"

#include <exception>

#include "core/log/error_log.h"
#include "platform/notice/message_box.h"

namespace velmori {

void ShowBatchNotice(std::string_view text, std::string_view title) {
  try {
    WriteErrorLog(text, "", kErrorLogIndex);
  } catch (const std::exception&) {
    // The box below still tells whoever is there.
  }
  ShowMessageBox(text, title, MsgButtons::kOk, MsgIcon::kExclamation, MsgResult::kOk);
}

}  // namespace velmori
