/*
 * Table tests for the start-up decision and for the database places. FormSettingsPaths is called
 * directly with /plant as the program folder. ReadSettingsPaths runs against a fresh TempInstall
 * in each case, with or without a written VELMORI.ini.
 */
#include "settings/launch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/config/config_keys.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

TEST(DecideStartupTest, Table) {
  const struct {
    bool another_copy;
    const char* command_line;
    StartupDecision expected;
  } cases[] = {
      {false, "S", StartupDecision::kShowMenu},
      {false, "", StartupDecision::kWrongArgument},
      {false, "s", StartupDecision::kWrongArgument},
      {false, "S ", StartupDecision::kWrongArgument},
      {false, " S", StartupDecision::kWrongArgument},
      {false, "SS", StartupDecision::kWrongArgument},
      {false, "1", StartupDecision::kWrongArgument},
      // The single-instance test comes first, with or without the argument.
      {true, "S", StartupDecision::kSecondCopy},
      {true, "", StartupDecision::kSecondCopy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.command_line +
                 "' another copy: " + (c.another_copy ? "yes" : "no"));
    EXPECT_EQ(DecideStartup(c.another_copy, c.command_line), c.expected);
  }
}

// The first row gives the program folder's own databases in server mode. Every other name is a
// client, and relative names are resolved against /plant.
TEST(FormSettingsPathsTest, Table) {
  const struct {
    const char* db_name;
    const char* master;
    const char* data;
    bool client;
  } cases[] = {
      {"", "/plant/LX_DataBase/Velmori.mdb", "/plant/LX_DataBase/LXData.mdb", false},
      {"/srv/plant/LX_DataBase/Velmori.mdb", "/srv/plant/LX_DataBase/Velmori.mdb",
       "/srv/plant/LX_DataBase/LXData.mdb", true},
      // The data database lies beside the master whatever that is called.
      {"/mnt/server/db/Master2.mdb", "/mnt/server/db/Master2.mdb", "/mnt/server/db/LXData.mdb",
       true},
      // Not absolute: beneath the program folder, never the current folder.
      {"Velmori.mdb", "/plant/Velmori.mdb", "/plant/LXData.mdb", true},
      {"server/Velmori.mdb", "/plant/server/Velmori.mdb", "/plant/server/LXData.mdb", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db_name);
    // With no third argument client_flag is false, so a file's mode here comes from the name
    // alone.
    const SettingsPaths paths = FormSettingsPaths(c.db_name, "/plant");
    EXPECT_EQ(paths.MasterDbPath.name(), c.master);
    EXPECT_EQ(paths.DataDbPath.name(), c.data);
    EXPECT_EQ(paths.ClientMode, c.client);
  }
  // A server's URI is both databases, for the server PC as for a client:
  // [SERVER] FLG tells which this is. A file's mode stays its own.
  const std::string uri = "postgresql://velmori@plant-db/velmori";
  // With a URI the mode follows the flag alone. An empty name stays server mode and a file path
  // stays client mode under either flag.
  for (const bool flag : {false, true}) {
    const SettingsPaths paths = FormSettingsPaths(uri, "/plant", flag);
    EXPECT_EQ(paths.MasterDbPath.name(), uri);
    EXPECT_EQ(paths.DataDbPath.name(), uri);
    EXPECT_EQ(paths.ClientMode, flag);
    EXPECT_EQ(FormSettingsPaths("", "/plant", flag).ClientMode, false);
    EXPECT_EQ(FormSettingsPaths("/srv/Velmori.mdb", "/plant", flag).ClientMode, true);
  }
}

TEST(ReadSettingsPathsTest, FromTheConfiguration) {
  // long_name has 140 x's between folder and file, and too_long has kDatabasePlaceBytes of them.
  // Only the second is cut, keeping its first kDatabasePlaceBytes bytes.
  const std::string long_name = "/srv/" + std::string(140, 'x') + "/Velmori.mdb";
  const std::string too_long = "/srv/" + std::string(kDatabasePlaceBytes, 'x') + "/Velmori.mdb";
  const struct {
    const char* name;
    std::optional<std::string> ini;  // nothing: no VELMORI.ini
    bool client;
    std::string master;  // "" for the program folder's
  } cases[] = {
      {"no configuration file", std::nullopt, false, ""},
      {"no [DB] Name", "[DB]\r\nHozon=10\r\n", false, ""},
      {"empty [DB] Name", "[DB]\r\nName=\r\n", false, ""},
      {"a server's database", "[DB]\r\nName=/srv/plant/LX_DataBase/Velmori.mdb\r\n", true,
       "/srv/plant/LX_DataBase/Velmori.mdb"},
      {"a database server from the server PC",
       "[SERVER]\r\nFLG=0\r\n[DB]\r\nName=postgresql://velmori@plant-db/velmori\r\n", false,
       "postgresql://velmori@plant-db/velmori"},
      {"a database server from a client",
       "[SERVER]\r\nFLG=1\r\n[DB]\r\nName=postgresql://velmori@plant-db/velmori\r\n", true,
       "postgresql://velmori@plant-db/velmori"},
      // Read whole past the 127 bytes of other keys, up to its bound.
      {"a name past 127 bytes", "[DB]\r\nName=" + long_name + "\r\n", true, long_name},
      {"a name past the bound", "[DB]\r\nName=" + too_long + "\r\n", true,
       too_long.substr(0, kDatabasePlaceBytes)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh install per case, so a case with no ini sees no file left from the case before.
    test::TempInstall install;
    if (c.ini) install.Write("VELMORI.ini", *c.ini);
    const SettingsPaths paths = ReadSettingsPaths();
    EXPECT_EQ(paths.ClientMode, c.client);
    // An empty expected master stands for the program folder's own databases, whose absolute path
    // is known only from the install.
    if (c.master.empty()) {
      EXPECT_EQ(paths.MasterDbPath.name(), install.Path("LX_DataBase/Velmori.mdb").string());
      EXPECT_EQ(paths.DataDbPath.name(), install.Path("LX_DataBase/LXData.mdb").string());
    } else {
      EXPECT_EQ(paths.MasterDbPath.name(), c.master);
    }
  }
}

}  // namespace
}  // namespace velmori
