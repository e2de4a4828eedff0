/*
 * Tests the control map on real widgets. One test reads ControlMapText directly. The other sets
 * VELMORI_CONTROL_MAP and reads the file the event filter keeps, after first checking that nothing
 * is written while the variable is unset.
 */
#include "platform/qt/qt_control_map.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testsupport/qt/application.h"

namespace velmori {
namespace {

// A window with a named button, an unnamed one, a hidden one and a dialog
// over it with a button of the same name.
struct Windows {
  Windows() {
    menu.setWindowTitle(QString::fromUtf8("設定"));
    menu.setGeometry(40, 30, 300, 200);
    shown.setObjectName("cmdMente");
    // The button sits at (10, 20) inside the menu's client area at (40, 30), so on the screen it
    // is at 50, 50.
    shown.setGeometry(10, 20, 80, 24);
    hidden.setObjectName("cmdHidden");
    hidden.hide();
    dialog.setWindowTitle(QString::fromUtf8("保守"));
    dialog.setGeometry(200, 150, 160, 90);
    end.setObjectName("cmdEnd");
    // Inside the dialog at (200, 150), this button is at 205, 156 on the screen.
    end.setGeometry(5, 6, 70, 22);
  }
  QWidget menu;
  QPushButton shown{&menu};
  QPushButton unnamed{&menu};
  QPushButton hidden{&menu};
  QDialog dialog{&menu};
  QPushButton end{&dialog};
};

TEST(QtControlMapTest, NamedVisibleControlsOfEachWindowOnTheScreen) {
  TestApplication();
  Windows w;
  // Nothing is shown yet, so every window is skipped as invisible.
  EXPECT_EQ(ControlMapText(), "");
  w.menu.show();
  w.dialog.show();
  QApplication::processEvents();
  const std::string text = ControlMapText();
  EXPECT_NE(text.find("設定\tcmdMente\t50\t50\t80\t24\n"), std::string::npos) << text;
  EXPECT_NE(text.find("保守\tcmdEnd\t205\t156\t70\t22\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("cmdHidden"), std::string::npos) << text;
  // cmdEnd descends from menu through the dialog, but its window() is the dialog, so it is listed
  // only under the dialog's caption.
  EXPECT_EQ(text.find("設定\tcmdEnd"), std::string::npos) << text;  // the dialog's own
  // Only cmdMente and cmdEnd are listed; the unnamed button and both windows have no object name.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

  w.dialog.hide();
  EXPECT_EQ(ControlMapText().find("cmdEnd"), std::string::npos);
}

TEST(QtControlMapTest, KeptInTheNamedFileOnlyWhenAsked) {
  TestApplication();
  const std::filesystem::path file =
      std::filesystem::path(testing::TempDir()) / "qt_control_map_test.map";
  std::filesystem::remove(file);
  const auto read = [&] {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };

  unsetenv("VELMORI_CONTROL_MAP");
  KeepControlMapWhenAsked();
  {
    Windows w;
    w.menu.show();
    QApplication::processEvents();
  }
  QApplication::processEvents();
  EXPECT_FALSE(std::filesystem::exists(file));
  // The blink time is read while the variable is unset, so the later zero can only come from the
  // call that found the variable.
  const int flash = QApplication::cursorFlashTime();

  setenv("VELMORI_CONTROL_MAP", file.c_str(), 1);
  KeepControlMapWhenAsked();
  Windows w;
  w.menu.show();
  QApplication::processEvents();
  // The write is queued on a zero timer, so the file changes only after processEvents runs the
  // loop.
  EXPECT_EQ(read(), "設定\tcmdMente\t50\t50\t80\t24\n");
  w.dialog.show();
  QApplication::processEvents();
  EXPECT_NE(read().find("保守\tcmdEnd"), std::string::npos) << read();
  w.dialog.hide();
  QApplication::processEvents();
  EXPECT_EQ(read(), "設定\tcmdMente\t50\t50\t80\t24\n");
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
  EXPECT_NE(flash, 0);
  EXPECT_EQ(QApplication::cursorFlashTime(), 0);
  unsetenv("VELMORI_CONTROL_MAP");
}

}  // namespace
}  // namespace velmori
