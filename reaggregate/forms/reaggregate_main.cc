// 再集計: re-aggregates a past period by starting 集計, halfcount or
// fivecount once for every slot of it.

#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>

#include "core/log/error_log.h"
#include "platform/ipc/window_registry.h"
#include "platform/process/program_folder.h"
#include "platform/process/single_instance.h"
#include "platform/qt/qt_control_map.h"
#include "platform/qt/qt_message_seam.h"
#include "platform/qt/qt_window.h"
#include "reaggregate/forms/range_form.h"
#include "reaggregate/program_launcher.h"

int main(int argc, char** argv) {
  velmori::SetProgramName("再集計");
  try {
    if (velmori::AnotherInstanceRunning("再集計")) return 0;
  } catch (const std::exception& e) {
    // No run folder for the lock: nothing of the installation would work.
    std::fprintf(stderr, "再集計: %s\n", e.what());
    return 1;
  }

  QApplication app(argc, argv);
  velmori::LoadJapaneseQtTranslations();
  velmori::KeepControlMapWhenAsked();
  velmori::QtMessageSeam messages;
  velmori::ProgramLauncher launcher;
  velmori::RangeFormServices services;
  services.messages = &messages;
  services.launcher = &launcher;
  services.program_folder = velmori::ProgramFolder().string();
  services.loop_settings = velmori::InstallationLoopSettings();
  services.aggregation_window_found = [] {
    return velmori::FindWindow(velmori::kAggregationWindowClass,
                               velmori::kAggregationWindowCaption);
  };
  services.pause = velmori::PauseKeepingPainted;
  // The form reads the configuration: a file that cannot be read is told,
  // and nothing can be re-aggregated.
  std::unique_ptr<velmori::RangeForm> form;
  try {
    form = std::make_unique<velmori::RangeForm>(services);
  } catch (const std::exception& e) {
    messages.Notice(e.what(), "確認");
    return 1;
  }
  velmori::CentreOnScreen(form.get());
  form->show();
  return app.exec();
}
