#include "platform/qt/qt_colour.h"

#include <QApplication>
#include <QPalette>
#include <cstdint>

namespace velmori {
namespace {

// The system colour numbers the stored values use, with the palette role
// that paints the same part of a window here.
struct SystemColour {
  uint32_t index;
  QPalette::ColorRole role;
  QPalette::ColorGroup group = QPalette::Active;
};

constexpr SystemColour kSystemColours[] = {
    {5, QPalette::Base},              // window background
    {8, QPalette::Text},              // window text
    {13, QPalette::Highlight},        // selection
    {14, QPalette::HighlightedText},  // selected text
    {15, QPalette::Button},           // button face
    {16, QPalette::Dark},             // button shadow
    {17, QPalette::Text, QPalette::Disabled},
    {18, QPalette::ButtonText},
    {20, QPalette::Light},     // button highlight
    {21, QPalette::Shadow},    // dark 3-D shadow
    {22, QPalette::Midlight},  // 3-D light
    {23, QPalette::ToolTipText},
    {24, QPalette::ToolTipBase},
};

}  // namespace

QColor QColorOf(PlatformColour colour) {
  const auto bits = static_cast<uint32_t>(colour);
  if ((bits & 0x80000000u) != 0) {
    const QPalette palette = QApplication::palette();
    for (const SystemColour& s : kSystemColours) {
      if (s.index == (bits & 0xFFu)) return palette.color(s.group, s.role);
    }
    return palette.color(QPalette::Window);
  }
  return QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                static_cast<int>((bits >> 16) & 0xFFu));
}

PlatformColour PlatformColourOf(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return static_cast<PlatformColour>(static_cast<uint32_t>(rgb.red()) |
                                     static_cast<uint32_t>(rgb.green()) << 8 |
                                     static_cast<uint32_t>(rgb.blue()) << 16);
}

}  // namespace velmori
