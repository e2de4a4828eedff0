/*
 * Checks that stored colours map to Qt colours byte by byte and back, and that values with the top
 * bit set take the application palette's colours.
 */
#include "platform/qt/qt_colour.h"

#include <gtest/gtest.h>

#include <QPalette>

#include "testsupport/qt/application.h"

namespace velmori {
namespace {

TEST(QtColourTest, StoredFormAndBack) {
  TestApplication();
  EXPECT_EQ(QColorOf(0x000000FF), QColor(255, 0, 0));  // red in the lowest byte
  EXPECT_EQ(QColorOf(0x00FF8000), QColor(0, 128, 255));
  for (const QColor& c : {QColor(0, 0, 0), QColor(1, 2, 3), QColor(255, 255, 255)}) {
    EXPECT_EQ(QColorOf(PlatformColourOf(c)), c);
  }
  // Blue 255 shifted left by 16 is 0x00FF0000, which is 16711680.
  EXPECT_EQ(PlatformColourOf(QColor(0, 0, 255)), 16711680);

  // System colours take the desktop's colour of their kind.
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(QColorOf(static_cast<PlatformColour>(0x8000000F)), palette.color(QPalette::Button));
  EXPECT_EQ(QColorOf(static_cast<PlatformColour>(0x80000005)), palette.color(QPalette::Base));
  // Index 0x63 (99) is not in kSystemColours, so the window colour answers.
  EXPECT_EQ(QColorOf(static_cast<PlatformColour>(0x80000063)), palette.color(QPalette::Window));
}

}  // namespace
}  // namespace velmori
