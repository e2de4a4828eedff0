/*
 * Runs the shared load and handler steps of the settings dialogs. Each failure is turned into a
 * notice through the seam.
 */
#include "settings/forms/settings_dialog.h"

#include "platform/qt/qt_keep_painted.h"
#include "settings/forms/form_support.h"

namespace velmori {

SettingsDialog::SettingsDialog(MessageSeam& seam, SettingsSession* session, QWidget* parent)
    : QDialog(parent), seam_(seam), session_(session) {}

void SettingsDialog::Handle(const std::function<void()>& handler) {
  Guarded(seam_, [&] {
    ReadControls();
    handler();
  });
  // Guarded on its own, so Render runs even after the handler failed. The controls then show the
  // state as the handler left it.
  Guarded(seam_, [&] { Render(); });
}

bool SettingsDialog::LoadState(const std::function<void()>& read) {
  bool loaded = false;
  Guarded(seam_, [&] {
    read();
    Render();
    loaded = true;
  });
  return loaded;
}

bool SettingsDialog::LoadFromMasterDatabase(const std::function<void(db::Database& master)>& read) {
  // A server may take its connect timeout to answer.
  if (!ReadFromMasterDatabase(*session_, seam_, read, RunKeepingPainted)) return false;
  // Reached only after a successful read, so a failed read shows nothing.
  Render();
  return true;
}

}  // namespace velmori
