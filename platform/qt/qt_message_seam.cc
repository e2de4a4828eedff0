/*
 * Implements the message seam with Qt's modal dialogs. Each call turns its UTF-8 views into
 * QString, opens a box or dialog over Parent() and maps the answer back. A cancelled dialog
 * becomes an empty optional. Colours pass through the stored form from qt_colour.
 */
#include "platform/qt/qt_message_seam.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFont>
#include <QFontDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QString>
#include <QTranslator>

#include "platform/qt/qt_colour.h"

namespace velmori {
namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QMessageBox::Icon QtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::kCritical: return QMessageBox::Critical;
    case MsgIcon::kQuestion: return QMessageBox::Question;
    case MsgIcon::kExclamation: return QMessageBox::Warning;
    case MsgIcon::kInformation: return QMessageBox::Information;
    // kNone falls through to NoIcon below.
    case MsgIcon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

std::optional<std::string> Chosen(const QString& path) {
  // Qt's file dialogs answer an empty string on cancel, which becomes no choice.
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace

QWidget* QtMessageSeam::Parent() const {
  // Looked up on every call, so a seam made without a parent follows whichever window is active at
  // that moment.
  return parent_ != nullptr ? parent_ : QApplication::activeWindow();
}

MsgResult QtMessageSeam::Show(std::string_view text, std::string_view title, MsgButtons buttons,
                              MsgIcon icon) {
  const bool yes_no = buttons == MsgButtons::kYesNo;
  QMessageBox box(QtIcon(icon), Q(title), Q(text),
                  yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, Parent());
  box.setDefaultButton(yes_no ? QMessageBox::Yes : QMessageBox::Ok);
  const int answer = box.exec();
  // Only a yes/no box tells answers apart; an OK box reports kOk however it was closed.
  if (!yes_no) return MsgResult::kOk;
  // Any answer but Yes, a close by Escape included, counts as kNo.
  return answer == QMessageBox::Yes ? MsgResult::kYes : MsgResult::kNo;
}

std::optional<std::string> QtMessageSeam::ChooseOpenFile(std::string_view title,
                                                         std::string_view start_path,
                                                         std::string_view filter) {
  return Chosen(QFileDialog::getOpenFileName(Parent(), Q(title), Q(start_path), Q(filter)));
}

std::optional<std::string> QtMessageSeam::ChooseSaveFile(std::string_view title,
                                                         std::string_view start_path,
                                                         std::string_view filter) {
  // The caller asks about an existing file when it matters (a copy asks
  // its own question; the server's database always exists).
  return Chosen(QFileDialog::getSaveFileName(Parent(), Q(title), Q(start_path), Q(filter), nullptr,
                                             QFileDialog::DontConfirmOverwrite));
}

std::optional<std::string> QtMessageSeam::ChooseFolder(std::string_view title,
                                                       std::string_view start_path) {
  return Chosen(QFileDialog::getExistingDirectory(Parent(), Q(title), Q(start_path)));
}

std::optional<FontChoice> QtMessageSeam::ChooseFont(const FontChoice& preset) {
  QFont initial(Q(preset.face));
  // A size of zero or less keeps the default size of the face.
  if (preset.size > 0) initial.setPointSizeF(preset.size);
  initial.setBold(preset.bold);
  initial.setItalic(preset.italic);
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, initial, Parent());
  // ok is false when the user cancels, so the preset never comes back as a choice.
  if (!ok) return std::nullopt;
  return FontChoice{font.family().toStdString(), font.bold(), font.italic(), font.pointSizeF()};
}

std::optional<PlatformColour> QtMessageSeam::ChooseColour(PlatformColour preset) {
  const QColor colour = QColorDialog::getColor(QColorOf(preset), Parent());
  // The colour dialog reports a cancel as an invalid colour.
  if (!colour.isValid()) return std::nullopt;
  return PlatformColourOf(colour);
}

bool LoadJapaneseQtTranslations() {
  // Kept for the life of the application, which owns no translator.
  static QTranslator translator;
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // Looks for the qtbase translation for ja_JP in Qt's installed translations folder.
  if (!translator.load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_", dir)) {
    return false;
  }
  return QCoreApplication::installTranslator(&translator);
}

}  // namespace velmori
