/*
 * Makes one offscreen QApplication at the first call; argc and argv are static because
 * QApplication needs them valid for its whole life.
 */
#include "testsupport/qt/application.h"

#include <QByteArray>

namespace velmori {

QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "widget-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace velmori
