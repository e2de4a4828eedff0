#ifndef VELMORI_SLOTCONVERT_FORMS_CONVERT_FORM_H_
#define VELMORI_SLOTCONVERT_FORMS_CONVERT_FORM_H_

// The window Form1 of slotconvert: the path of the data database to
// convert, 参照 to choose it, the button that converts it, and END.

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <filesystem>

#include "platform/notice/message_seam.h"

namespace velmori {

class ConvertForm : public QWidget {
 public:
  ConvertForm(MessageSeam& messages, std::filesystem::path program_folder);

 private:
  MessageSeam& messages_;
  std::filesystem::path program_folder_;
  QLineEdit* database_path_;
};

}  // namespace velmori

#endif  // VELMORI_SLOTCONVERT_FORMS_CONVERT_FORM_H_
