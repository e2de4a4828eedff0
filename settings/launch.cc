#include "settings/launch.h"

#include "core/config/config.h"
#include "core/databases/db_paths.h"
#include "platform/process/program_folder.h"

namespace velmori {

StartupDecision DecideStartup(bool another_copy_running, std::string_view command_line) {
  if (another_copy_running) return StartupDecision::kSecondCopy;
  if (command_line != kLaunchArgument) return StartupDecision::kWrongArgument;
  return StartupDecision::kShowMenu;
}

SettingsPaths FormSettingsPaths(const std::string& db_name,
                                const std::filesystem::path& program_folder, bool client_flag) {
  SettingsPaths paths;
  const std::string master = FormMasterDbPath(db_name, program_folder);
  paths.MasterDbPath = db::Place(master);
  paths.DataDbPath = db::Place(FormDataDbPath(master));
  // A database that holds every schema serves the server PC and its
  // clients alike: there the flag tells the mode, elsewhere the name does.
  paths.ClientMode = paths.MasterDbPath.HoldsEverySchema() ? client_flag : !db_name.empty();
  return paths;
}

SettingsPaths ReadSettingsPaths() {
  return FormSettingsPaths(ReadConfigValue(keys::kDbName), ProgramFolder(),
                           ReadConfigValue(keys::kServerFlg) == "1");
}

std::vector<ConfigReading> SettingsConfigReads() {
  return {{kSettingsPathsKeys, [] { ReadSettingsPaths(); }}};
}

}  // namespace velmori
