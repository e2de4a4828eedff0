#ifndef VELMORI_PLATFORM_QT_QT_WINDOW_H_
#define VELMORI_PLATFORM_QT_QT_WINDOW_H_

// The window traits the desktop programs' forms share: a fixed dialog
// without control box, placed in the middle of the screen, and a pause
// that keeps the windows painted.

#include <QWidget>
#include <chrono>

namespace velmori {

// Gives the window its present size for good and a title bar without the
// close, minimise and maximise buttons: it is left through its own buttons.
void MakeFixedDialog(QWidget* window);

// Places the window in the middle of the screen it is on.
void CentreOnScreen(QWidget* window);

// Waits for `pause` while the windows go on painting; input is held back
// until the wait is over, as a blocked window would hold it.
void PauseKeepingPainted(std::chrono::milliseconds pause);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_QT_QT_WINDOW_H_
