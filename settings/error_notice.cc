/*
 * Builds the text of 設定's failure notices, and runs a step so that whatever it throws becomes such
 * a notice and a false answer instead of leaving the dialog.
 */
#include "settings/error_notice.h"

#include <exception>

#include "core/log/error_log.h"

namespace velmori {

std::string ErrorNoticeText(std::string_view fixed_text, const Failure& failure) {
  std::string text(fixed_text);
  // A number of zero or more gets a blank where its sign would stand, so 3021 gives " 3021"; a
  // negative one brings its own minus through to_string.
  if (failure.number() >= 0) text += ' ';
  text += std::to_string(failure.number());
  text += ':';
  text += failure.description();
  return text;
}

bool NoticeOnFailure(MessageSeam& seam, std::string_view fixed_text,
                     const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    seam.Notice(ErrorNoticeText(fixed_text, AsFailure(e)), kNoticeTitle);
    return false;
  }
}

}  // namespace velmori
