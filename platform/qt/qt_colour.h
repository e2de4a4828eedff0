#ifndef VELMORI_PLATFORM_QT_QT_COLOUR_H_
#define VELMORI_PLATFORM_QT_QT_COLOUR_H_

// Colours as the configuration stores them (see PlatformColour) and as Qt
// paints them.

#include <QColor>

#include "platform/notice/message_seam.h"

namespace velmori {

// The colour a stored value stands for. A system colour takes the
// application palette's colour of that kind (the button face: the
// palette's button colour); a system colour of a kind the desktop does not
// have takes the window colour.
QColor QColorOf(PlatformColour colour);

// A colour the user chose, in the stored form (top byte 0).
PlatformColour PlatformColourOf(const QColor& colour);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_QT_QT_COLOUR_H_
