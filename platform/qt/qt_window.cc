/*
 * Window helpers for the desktop forms: fixing a dialog's size, centring it on its screen, and a
 * pause that keeps painting.
 */
#include "platform/qt/qt_window.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace velmori {

void MakeFixedDialog(QWidget* window) {
  window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // adjustSize comes first so the size that is fixed comes from the layout, not from the window's
  // earlier size.
  window->adjustSize();
  window->setFixedSize(window->size());
}

void CentreOnScreen(QWidget* window) {
  const QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // With no screen at all, the window stays where it is.
  if (screen == nullptr) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

void PauseKeepingPainted(std::chrono::milliseconds pause) {
  if (pause <= std::chrono::milliseconds::zero()) return;
  QEventLoop loop;
  QTimer::singleShot(pause, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace velmori
