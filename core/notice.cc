#include "core/notice.h"

#include <exception>

#include "core/error_log.h"
#include "platform/message_box.h"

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
