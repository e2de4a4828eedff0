#ifndef VELMORI_SETTINGS_FORMS_FORM_SUPPORT_H_
#define VELMORI_SETTINGS_FORMS_FORM_SUPPORT_H_

// What every form of 設定 does around its handlers.

#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "platform/notice/message_seam.h"

namespace velmori {

inline QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}
inline std::string U(const QString& s) { return s.toStdString(); }

// Runs a control's handler. Whatever it throws becomes a notice: an
// exception must never leave a handler into Qt's event loop, and no
// failure may end the program.
void Guarded(MessageSeam& seam, const std::function<void()>& handler);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_FORM_SUPPORT_H_
