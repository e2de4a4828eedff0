#ifndef VELMORI_SETTINGS_FORMS_TEST_APP_H_
#define VELMORI_SETTINGS_FORMS_TEST_APP_H_

// The application the widget tests drive the real forms in: Qt's
// offscreen platform, so they run without a display, in CI too.

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <cstdlib>

namespace velmori::test {

inline QApplication& TestApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "settings_forms_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);  // lives until the process ends
  }();
  return *app;
}

template <typename T>
T* Control(QWidget* form, const char* name) {
  return form->findChild<T*>(QString::fromUtf8(name));
}

// A press of the left mouse button on entry `row` of a list.
inline void ClickEntry(QListWidget* list, int row) {
  const QRect rect = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace velmori::test

#endif  // VELMORI_SETTINGS_FORMS_TEST_APP_H_
