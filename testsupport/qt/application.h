#ifndef VELMORI_TESTSUPPORT_QT_APPLICATION_H_
#define VELMORI_TESTSUPPORT_QT_APPLICATION_H_

// The application object that widget tests need, on Qt's offscreen
// platform so that they run without a display; made at the first call and
// kept for the test program's life.

#include <QApplication>

namespace velmori {

QApplication& TestApplication();

}  // namespace velmori

#endif  // VELMORI_TESTSUPPORT_QT_APPLICATION_H_
