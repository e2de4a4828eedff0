#ifndef VELMORI_PLATFORM_QT_TEST_APPLICATION_H_
#define VELMORI_PLATFORM_QT_TEST_APPLICATION_H_

// The application object that widget tests need, on Qt's offscreen
// platform so that they run without a display; made at the first call and
// kept for the test program's life.

#include <QApplication>
#include <QByteArray>

namespace velmori {

inline QApplication& TestApplication() {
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

#endif  // VELMORI_PLATFORM_QT_TEST_APPLICATION_H_
