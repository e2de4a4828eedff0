#ifndef VELMORI_CORE_LOG_NOTICE_H_
#define VELMORI_CORE_LOG_NOTICE_H_

#include <string_view>

namespace velmori {

// The message box of a batch program: shown and waited for where there is
// a display, written to standard error where there is none, and in both
// cases written to the error log, so an unattended machine keeps a trace.
void ShowBatchNotice(std::string_view text, std::string_view title = "確認");

}  // namespace velmori

#endif  // VELMORI_CORE_LOG_NOTICE_H_
