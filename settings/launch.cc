/*
 * Turns start-up facts into decisions. DecideStartup checks for a running copy before the command
 * line. FormSettingsPaths builds both database places from [DB] Name, and ReadSettingsPaths feeds
 * it the configuration and the program folder.
 */
#include "settings/launch.h"

#include "core/config/config.h"
#include "core/databases/db_paths.h"
#include "platform/process/program_folder.h"

namespace velmori {

StartupDecision DecideStartup(bool another_copy_running, std::string_view command_line) {
  if (another_copy_running) return StartupDecision::kSecondCopy;
  // Only the exact text S passes; a change of case, a space or an extra letter does not.
  if (command_line != kLaunchArgument) return StartupDecision::kWrongArgument;
  return StartupDecision::kShowMenu;
}

SettingsPaths FormSettingsPaths(const std::string& db_name,
                                const std::filesystem::path& program_folder, bool client_flag) {
  SettingsPaths paths;
  const DatabasePlaces places = FormDatabasePlaces(db_name, program_folder);
  paths.MasterDbPath = places.master;
  paths.DataDbPath = places.data;
  // Where the server PC and its clients name the database alike, the flag
  // tells the mode; elsewhere the name does.
  paths.ClientMode = paths.MasterDbPath.NamedAlikeOnEveryPc() ? client_flag : !db_name.empty();
  return paths;
}

SettingsPaths ReadSettingsPaths() {
  // Only the exact value "1" of [SERVER] FLG marks a client.
  return FormSettingsPaths(ReadConfigValue(keys::kDbName), ProgramFolder(),
                           ReadConfigValue(keys::kServerFlg) == "1");
}

std::vector<ConfigReading> SettingsConfigReads() {
  return {{kSettingsPathsKeys, [] { ReadSettingsPaths(); }}};
}

}  // namespace velmori
