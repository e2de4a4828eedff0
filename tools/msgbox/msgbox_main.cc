// velmori-msgbox ok|yesno ICON TITLE TEXT
//
// Shows one modal message box and ends. Exit code 0 for OK or Yes, 1 for No
// (or a Yes/No box closed without an answer), 2 for a wrong call. ICON is
// none, critical, question, exclamation or information. TITLE and TEXT are
// UTF-8.

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <cstring>

#include "platform/qt/qt_message_seam.h"

namespace {

bool ParseIcon(const char* name, QMessageBox::Icon* icon) {
  static const struct {
    const char* name;
    QMessageBox::Icon icon;
  } kIcons[] = {{"none", QMessageBox::NoIcon},
                {"critical", QMessageBox::Critical},
                {"question", QMessageBox::Question},
                {"exclamation", QMessageBox::Warning},
                {"information", QMessageBox::Information}};
  for (const auto& entry : kIcons) {
    if (std::strcmp(name, entry.name) == 0) {
      *icon = entry.icon;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  const bool yes_no = argc == 5 && std::strcmp(argv[1], "yesno") == 0;
  if (argc != 5 || (!yes_no && std::strcmp(argv[1], "ok") != 0) || !ParseIcon(argv[2], &icon)) {
    std::fputs("usage: velmori-msgbox ok|yesno ICON TITLE TEXT\n", stderr);
    return 2;
  }

  // Qt takes options such as "-style" from its arguments; a title or text
  // that looks like one must reach the box, so Qt sees the name alone.
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  QApplication app(qt_argc, qt_argv);
  velmori::LoadJapaneseQtTranslations();

  QMessageBox box(icon, QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]),
                  yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
  box.setDefaultButton(yes_no ? QMessageBox::Yes : QMessageBox::Ok);
  // The program that asks shows no window of its own; the box must not
  // hide behind other windows.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  const int answer = box.exec();
  if (!yes_no) return 0;
  return answer == QMessageBox::Yes ? 0 : 1;
}
