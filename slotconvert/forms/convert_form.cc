/*
 * Builds the converter's window: a label, the path box with 参照 beside it, and a row holding the
 * convert and END buttons. Each button calls the matching function from convert_form_work, so the
 * window itself makes no decisions about the database. The path box is the only state the buttons
 * share: 参照 writes it and the convert button reads it.
 */
#include "slotconvert/forms/convert_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "platform/qt/qt_keep_painted.h"
#include "platform/qt/qt_window.h"
#include "slotconvert/convert_form_work.h"

namespace velmori {

ConvertForm::ConvertForm(MessageSeam& messages, std::filesystem::path program_folder)
    : messages_(messages), program_folder_(std::move(program_folder)) {
  setObjectName("Form1");
  setWindowTitle("ｺﾝﾊﾞｰﾄ");

  auto* label = new QLabel("データベースを指定します。（LXData.mdb)", this);
  label->setObjectName("Label1");
  database_path_ = new QLineEdit(this);
  database_path_->setObjectName("Text1");
  // The box is made wide enough for 48 'M' characters in its own font, so a long path stays
  // readable.
  database_path_->setMinimumWidth(
      database_path_->fontMetrics().horizontalAdvance(QString(48, 'M')));
  auto* browse = new QPushButton("参照", this);
  browse->setObjectName("Command4");
  auto* convert = new QPushButton("データベースコンバート実行", this);
  convert->setObjectName("Command1");
  auto* end = new QPushButton("END", this);
  end->setObjectName("Command3");

  auto* path_row = new QHBoxLayout;
  path_row->addWidget(database_path_, 1);
  path_row->addWidget(browse);
  auto* buttons = new QHBoxLayout;
  // The stretch pushes the convert and END buttons to the right-hand end of their row.
  buttons->addStretch();
  buttons->addWidget(convert);
  buttons->addWidget(end);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(12);
  layout->addWidget(label);
  layout->addLayout(path_row);
  layout->addLayout(buttons);

  connect(browse, &QPushButton::clicked, this, [this] {
    const std::string path =
        BrowseDataDatabase(messages_, database_path_->text().toStdString(), program_folder_);
    database_path_->setText(QString::fromStdString(path));
  });
  connect(convert, &QPushButton::clicked, this, [this] {
    // RunKeepingPainted carries out the database work while the window goes on painting. The
    // result is not used here because the notices have already told the operator how it went.
    ConvertWithQuestion(messages_, database_path_->text().toStdString(), RunKeepingPainted);
  });
  // END quits the whole application, not just this window.
  connect(end, &QPushButton::clicked, this, [] { QApplication::quit(); });
  MakeFixedDialog(this);
}

}  // namespace velmori
