#ifndef VELMORI_PLATFORM_QT_QT_CONTROL_MAP_H_
#define VELMORI_PLATFORM_QT_QT_CONTROL_MAP_H_

// Where each named control of the open windows stands on the screen, for
// the tool that photographs the programs for the user's guide
// (scripts/screenshots.sh): it presses controls by their object names
// instead of counting tab stops. Nothing happens unless that tool asks.

#include <string>

namespace velmori {

// One line per visible control with an object name, in the visible
// windows: "caption\tobjectName\tx\ty\twidth\theight", x and y on the
// screen.
std::string ControlMapText();

// When the environment variable VELMORI_CONTROL_MAP names a file, keeps
// ControlMapText() written there (replaced whole) whenever a window or
// control is shown, hidden, moved or resized, and the text cursor no
// longer blinks. Call after the application object is made.
void KeepControlMapWhenAsked();

}  // namespace velmori

#endif  // VELMORI_PLATFORM_QT_QT_CONTROL_MAP_H_
