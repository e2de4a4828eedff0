#ifndef VELMORI_SETTINGS_LAUNCH_H_
#define VELMORI_SETTINGS_LAUNCH_H_

// How 設定 decides at start-up whether to run and on which databases. The
// decisions are pure so the tests check them without starting a program.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/config_reads.h"
#include "platform/db/db_place.h"

namespace velmori {

// The whole command line that whatever starts 設定 passes to it. Anything
// else, no argument included, ends the program before it shows a window:
// an engineer reaches the settings through the plant's own starter, not
// by a double click on the file.
inline constexpr char kLaunchArgument[] = "S";

enum class StartupDecision {
  kSecondCopy,     // another copy runs: end at once, showing nothing
  kWrongArgument,  // not started by the starter: end at once, showing nothing
  kShowMenu,
};

// The single-instance test comes before the argument.
StartupDecision DecideStartup(bool another_copy_running, std::string_view command_line);

// Where the databases are, and whether this PC is a client of a server's.
struct SettingsPaths {
  db::Place MasterDbPath;
  db::Place DataDbPath;
  // This PC works on the server's databases: the collection settings and
  // the engine's raw data file belong to the server and are not offered
  // here.
  bool ClientMode = false;
};

// From [DB] Name: empty means server mode on LX_DataBase of the program
// folder; otherwise the text is the server's master database (beneath the
// program folder when it is not absolute), and the data database is
// LXData.mdb beside it whatever the master file is called. A database
// server's URI is both databases for the server PC and its clients
// alike, so there `client_flag` ([SERVER] FLG 1) tells the mode.
SettingsPaths FormSettingsPaths(const std::string& db_name,
                                const std::filesystem::path& program_folder,
                                bool client_flag = false);
// The same from the installation's configuration.
SettingsPaths ReadSettingsPaths();
inline constexpr KeyList<2> kSettingsPathsKeys = {&keys::kDbName, &keys::kServerFlg};

// Where 設定 reads VELMORI.ini at its start (core/config/config_reads.h);
// its dialogs read their keys through their key tables.
std::vector<ConfigReading> SettingsConfigReads();

}  // namespace velmori

#endif  // VELMORI_SETTINGS_LAUNCH_H_
