#ifndef VELMORI_PLATFORM_QT_QT_MESSAGE_SEAM_H_
#define VELMORI_PLATFORM_QT_QT_MESSAGE_SEAM_H_

// The message seam as the desktop programs show it: Qt's message box,
// file, font and colour dialogs, modal over `parent` (the active window
// when null).

#include <QWidget>

#include "platform/notice/message_seam.h"

namespace velmori {

class QtMessageSeam : public MessageSeam {
 public:
  explicit QtMessageSeam(QWidget* parent = nullptr) : parent_(parent) {}

  MsgResult Show(std::string_view text, std::string_view title, MsgButtons buttons,
                 MsgIcon icon) override;
  std::optional<std::string> ChooseOpenFile(std::string_view title, std::string_view start_path,
                                            std::string_view filter) override;
  std::optional<std::string> ChooseSaveFile(std::string_view title, std::string_view start_path,
                                            std::string_view filter) override;
  std::optional<std::string> ChooseFolder(std::string_view title,
                                          std::string_view start_path) override;
  std::optional<FontChoice> ChooseFont(const FontChoice& preset) override;
  std::optional<PlatformColour> ChooseColour(PlatformColour preset) override;

 private:
  QWidget* Parent() const;
  QWidget* parent_;
};

// Loads Qt's own Japanese texts (はい / いいえ / キャンセル and the dialogs)
// into the application; the screens of the system are Japanese throughout.
// Returns false when the translations are not installed.
bool LoadJapaneseQtTranslations();

}  // namespace velmori

#endif  // VELMORI_PLATFORM_QT_QT_MESSAGE_SEAM_H_
