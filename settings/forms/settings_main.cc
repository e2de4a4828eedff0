// 設定: the engineer's settings program. It runs only as one copy and only
// when started with its launch argument; otherwise it ends at once and
// shows nothing.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

#include "core/log/error_log.h"
#include "platform/base/error.h"
#include "platform/process/single_instance.h"
#include "platform/process/spawn.h"
#include "platform/qt/qt_control_map.h"
#include "platform/qt/qt_message_seam.h"
#include "settings/error_notice.h"
#include "settings/forms/settings_menu.h"
#include "settings/launch.h"
#include "settings/session.h"

int main(int argc, char** argv) {
  using namespace velmori;
  SetProgramName("設定");
  bool another_copy = false;
  try {
    another_copy = AnotherInstanceRunning("設定");
  } catch (const Failure& f) {
    std::fprintf(stderr, "設定: %s\n", f.what());
    return 1;
  }
  if (DecideStartup(another_copy, CommandLineArgument(argc, argv)) != StartupDecision::kShowMenu) {
    return 0;
  }

  // Qt reads options such as "-style" from its arguments; it sees the name
  // alone.
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  QApplication app(qt_argc, qt_argv);
  LoadJapaneseQtTranslations();
  KeepControlMapWhenAsked();

  QtMessageSeam seam;
  SettingsSession session;
  // Where the databases lie comes from the configuration: a file that
  // cannot be read is told, and no dialog is opened on a guess.
  if (!NoticeOnFailure(seam, kHandlerFailedText, [&] { session.SetPaths(ReadSettingsPaths()); })) {
    return 1;
  }
  SettingsMenu menu(session, seam);
  // The whole screen also where no window manager maximises a window.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    menu.setGeometry(screen->availableGeometry());
  }
  menu.showMaximized();
  return app.exec();
}
