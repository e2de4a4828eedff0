// slotconvert: gives a data database of the older layout the 5-minute
// table and a new 30-minute table.

#include <QApplication>

#include "platform/db/db.h"
#include "platform/process/program_folder.h"
#include "platform/qt/qt_control_map.h"
#include "platform/qt/qt_message_seam.h"
#include "platform/qt/qt_window.h"
#include "slotconvert/forms/convert_form.h"

int main(int argc, char** argv) {
  velmori::db::SetServerApplicationName("velmori-slotconvert");
  QApplication app(argc, argv);
  velmori::LoadJapaneseQtTranslations();
  velmori::KeepControlMapWhenAsked();
  velmori::QtMessageSeam messages;
  velmori::ConvertForm form(messages, velmori::ProgramFolder());
  velmori::CentreOnScreen(&form);
  form.show();
  return app.exec();
}
