// enginewatch: starts the collection engine whenever its window has gone,
// and keeps the counter tags of the SCADA link. "enginewatch 1" opens
// minimised.

#include <QApplication>
#include <cstdio>
#include <exception>
#include <string>

#include "core/log/error_log.h"
#include "enginewatch/engine_watch.h"
#include "enginewatch/forms/watch_form.h"
#include "platform/ipc/window_registry.h"
#include "platform/process/program_folder.h"
#include "platform/process/single_instance.h"
#include "platform/process/spawn.h"
#include "platform/qt/qt_control_map.h"
#include "platform/qt/qt_message_seam.h"

int main(int argc, char** argv) {
  velmori::SetProgramName("enginewatch");
  const std::string argument = velmori::CommandLineArgument(argc, argv);
  try {
    if (velmori::AnotherInstanceRunning("enginewatch")) return 0;
  } catch (const std::exception& e) {
    // No run folder for the lock: nothing of the installation would work.
    std::fprintf(stderr, "enginewatch: %s\n", e.what());
    return 1;
  }

  // Qt sees the program's name alone: the argument is ours.
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  QApplication app(qt_argc, qt_argv);
  velmori::LoadJapaneseQtTranslations();
  velmori::KeepControlMapWhenAsked();
  velmori::QtMessageSeam messages;
  velmori::EngineWatch watch(
      {.engine_window_found =
           [] {
             return velmori::FindWindow(velmori::kEngineWindowClass, velmori::kEngineWindowCaption);
           },
       .start = [](const std::string& line) { return velmori::StartProgram(line); },
       .log =
           [](std::string_view message, std::string_view value) {
             try {
               velmori::WriteErrorLog(message, value);
             } catch (const std::exception& e) {
               std::fprintf(stderr, "enginewatch: %s (%s): %s\n", std::string(message).c_str(),
                            std::string(value).c_str(), e.what());
             }
           }},
      velmori::EngineCommandLine(velmori::ProgramFolder().string()));
  velmori::WatchForm form(messages, watch);
  if (velmori::StartsMinimised(argument)) {
    form.showMinimized();
  } else {
    form.show();
  }
  return app.exec();
}
