#ifndef VELMORI_SETTINGS_FORMS_TEST_CONTROLS_H_
#define VELMORI_SETTINGS_FORMS_TEST_CONTROLS_H_

// How the widget tests of 設定 reach the controls of the real forms: by
// their names, and with the mouse where a form listens to it.

#include <QListWidget>
#include <QTest>
#include <QWidget>

namespace velmori::test {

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

#endif  // VELMORI_SETTINGS_FORMS_TEST_CONTROLS_H_
