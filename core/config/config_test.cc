#include "core/config/config.h"

#include <gtest/gtest.h>

#include "core/config/config_path.h"
#include "core/databases/db_paths.h"
#include "core/log/error_log.h"
#include "core/run/running_flag.h"
#include "platform/base/cp932.h"
#include "platform/base/error.h"
#include "testsupport/expect_failure.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using test::TempInstall;

std::string TodaysLog() {
  const CivilTime c = ToCivil(Now());
  char name[32];
  std::snprintf(name, sizeof name, "LXLOG/%04d%02d%02d.TXT", c.year, c.month, c.day);
  return name;
}

TEST(ConfigTest, NumericKeysConvertLikeTheOldRuntime) {
  struct Case {
    const char* stored;
    int expected;  // when no failure
    int failure;   // 0: none
  };
  const Case cases[] = {
      {"7.5", 8, 0},
      {"6.5", 6, 0},
      {" 12 ", 12, 0},
      {"-32768", -32768, 0},
      {"40000", 0, err::kOverflow},
      {"", 0, err::kTypeMismatch},
      {"abc", 0, err::kTypeMismatch},
  };
  TempInstall install;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    install.Write("VELMORI.ini", std::string("[DB]\r\nHozon=") + c.stored + "\r\n");
    if (c.failure == 0) {
      EXPECT_EQ(ReadConfigInt16("DB", "Hozon"), c.expected);
    } else {
      test::ExpectFailure(c.failure, [&] { ReadConfigInt16("DB", "Hozon"); });
    }
  }
}

TEST(ConfigTest, MissingKeyIsATypeMismatchAndMissingFileReadsEmpty) {
  TempInstall install;
  EXPECT_EQ(ReadConfigValue("SERVER", "FLG"), "");
  EXPECT_THROW(ReadConfigInt16("Nippou", "Hour"), Failure);
}

TEST(ConfigTest, SectionsAndKeysMatchWithoutRegardToCase) {
  TempInstall install;
  ASSERT_TRUE(WriteConfigValue("DB", "NAME", "/srv/LX_DataBase/m.mdb"));
  EXPECT_EQ(ReadConfigValue("db", "Name"), "/srv/LX_DataBase/m.mdb");
  EXPECT_EQ(install.Read("VELMORI.ini").find('\n') - 1,
            install.Read("VELMORI.ini").find('\r'));  // CR LF lines
}

// A value is cut as a fixed buffer of 128 bytes cuts it, but for the two
// databases' places: a server's URI is read whole up to its bound.
TEST(ConfigTest, ALongValueIsCutButADatabasesPlaceIsReadWhole) {
  const std::string uri = "postgresql://velmori@plant-db:5432/velmori?sslrootcert=/" +
                          std::string(300, 'd') +
                          "/root.crt&application_name=x&sslmode=verify-full";
  ASSERT_GT(uri.size(), 400u);
  const struct {
    const char* section;
    const char* key;
    std::string stored;
    std::string read;
  } cases[] = {
      {"EXCEL", "FileName", std::string(130, 'x'), std::string(127, 'x')},
      {"db", "NAME", uri, uri},
      {"BackUpDB", "Name", uri, uri},
      {"DB", "Name", std::string(kDatabasePlaceBytes + 9, 'y'),
       std::string(kDatabasePlaceBytes, 'y')},
  };
  TempInstall install;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + c.key);
    install.Write("VELMORI.ini",
                  std::string("[") + c.section + "]\r\n" + c.key + "=" + c.stored + "\r\n");
    EXPECT_EQ(ReadConfigValue(c.section, c.key), c.read);
  }
  // Every reader of the two keys.
  install.Write("VELMORI.ini", "[DB]\r\nName=" + uri + "\r\n[BackUpDB]\r\nName=" + uri + "\r\n");
  EXPECT_EQ(MasterDbPlace().name(), uri);
  EXPECT_EQ(MasterDbPlaceOf(install.folder()).name(), uri);
  EXPECT_EQ(DataDbPlace().name(), uri);
  EXPECT_EQ(BackupDbPlace().name(), uri);
}

TEST(DbPathsTest, DataDatabaseLiesBesideTheMasterWhateverItsName) {
  EXPECT_EQ(FormMasterDbPlace("", "/opt/plant").name(), "/opt/plant/LX_DataBase/Velmori.mdb");
  EXPECT_EQ(FormMasterDbPlace("/srv/LX_DataBase/Other.mdb", "/opt/plant").name(),
            "/srv/LX_DataBase/Other.mdb");
  EXPECT_EQ(FormDataDbPlace(db::Place("/srv/LX_DataBase/Other.mdb")).name(),
            "/srv/LX_DataBase/LXData.mdb");
  EXPECT_EQ(FormDataDbPlace(db::Place("/opt/plant/LX_DataBase/Velmori.mdb")).name(),
            "/opt/plant/LX_DataBase/LXData.mdb");

  TempInstall install;
  EXPECT_EQ(DataDbPlace().name(), (install.folder() / "LX_DataBase/LXData.mdb").string());
  WriteConfigValue("BackUpDB", "Name", "/backup/LXData.mdb");
  EXPECT_EQ(BackupDbPlace().name(), "/backup/LXData.mdb");
}

// A path that is not absolute lies beneath the program folder, never
// beneath the folder the program was started in.
TEST(DbPathsTest, RelativePathsLieBeneathTheProgramFolder) {
  const struct {
    const char* configured;
    const char* resolved;
  } cases[] = {
      {"/srv/CSV", "/srv/CSV"},
      {"CSV", "/opt/plant/CSV"},
      {"./out/x.mdb", "/opt/plant/./out/x.mdb"},
      {"../shared/x.mdb", "/opt/plant/../shared/x.mdb"},
      {"", ""},  // not set: no path
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveConfigPath(c.configured, "/opt/plant"), c.resolved) << c.configured;
  }
  EXPECT_EQ(FormMasterDbPlace("db/Other.mdb", "/opt/plant").name(), "/opt/plant/db/Other.mdb");
  EXPECT_EQ(FormDatabasePlaces("db/Other.mdb", "/opt/plant").data.name(),
            "/opt/plant/db/LXData.mdb");
  // The whole name is what is told: beneath a folder whose name reads as
  // a connection text, it is one, and never shown.
  EXPECT_EQ(FormMasterDbPlace("db/Other.mdb", "/opt/plant host=a").Shown(), "");

  TempInstall install;
  WriteConfigValue("DB", "Name", "db/Velmori.mdb");
  WriteConfigValue("BackUpDB", "Name", "backup/LXData.mdb");
  EXPECT_EQ(MasterDbPlace().name(), (install.folder() / "db/Velmori.mdb").string());
  EXPECT_EQ(BackupDbPlace().name(), (install.folder() / "backup/LXData.mdb").string());
  WriteConfigValue("BackUpDB", "Name", "");
  EXPECT_EQ(BackupDbPlace().name(), "");
}

// A server URI is a place of its own: never beneath the program folder,
// and the data database's place too.
TEST(DbPathsTest, AServerUriStandsAsItIsForEveryDatabase) {
  const std::string uri = "postgresql://velmori@plant-db:5432/velmori?sslmode=require";
  EXPECT_EQ(FormMasterDbPlace(uri, "/opt/plant").name(), uri);
  EXPECT_EQ(FormDataDbPlace(db::Place(uri)).name(), uri);
  TempInstall install;
  WriteConfigValue("DB", "Name", uri);
  WriteConfigValue("BackUpDB", "Name", "postgres://backup-db/velmori");
  EXPECT_EQ(DataDbPlace().name(), uri);
  EXPECT_EQ(BackupDbPlace().name(), "postgres://backup-db/velmori");
}

// A password in VELMORI.ini is refused before any connection is tried, and
// the refusal shows no part of the URI.
TEST(DbPathsTest, AUriWithAPasswordIsRefusedWithoutShowingIt) {
  for (const char* uri : {"postgresql://velmori:Secret1@127.0.0.1:1/velmori",
                          "postgresql://velmori@127.0.0.1:1/velmori?password=Secret1"}) {
    SCOPED_TRACE(uri);
    try {
      db::Place(uri).Open(kMasterSchema);
      ADD_FAILURE() << "opened";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kDbCannotOpen);
      EXPECT_EQ(f.description().find("127.0.0.1"), std::string::npos) << f.description();
      EXPECT_NE(f.description().find("password file"), std::string::npos) << f.description();
      EXPECT_EQ(f.description().find("Secret1"), std::string::npos) << f.description();
    }
  }
}

// libpq's keyword=value text names neither a server (a URI does) nor a
// file: it stands as it is, never joined into a path that would show it,
// and opening it is refused before anything is tried, without showing it.
TEST(DbPathsTest, AConnectionTextIsRefusedWithoutShowingIt) {
  const std::string text = "host=127.0.0.1 port=1 user=velmori password=Secret1 dbname=velmori";
  EXPECT_EQ(FormMasterDbPlace(text, "/opt/plant").name(), text);
  EXPECT_EQ(FormDataDbPlace(db::Place(text)).name(), text);
  TempInstall install;
  WriteConfigValue("DB", "Name", text);
  WriteConfigValue("BackUpDB", "Name", "host = backup-db password = Secret1");
  EXPECT_EQ(BackupDbPlace().name(), "host = backup-db password = Secret1");
  for (const db::Place& place : {MasterDbPlace(), DataDbPlace(), BackupDbPlace()}) {
    SCOPED_TRACE(place.name());
    for (const char* schema : {kMasterSchema, kDataSchema}) {
      try {
        place.Open(schema, db::Access::kReadOnly);
        ADD_FAILURE() << "opened";
      } catch (const Failure& f) {
        EXPECT_EQ(f.number(), err::kDbCannotOpen);
        EXPECT_NE(f.description().find("connection text"), std::string::npos) << f.what();
        EXPECT_NE(f.description().find("password file"), std::string::npos) << f.what();
        for (const char* part : {"Secret1", "127.0.0.1", "backup-db", "host="}) {
          EXPECT_EQ(std::string(f.what()).find(part), std::string::npos) << f.what();
        }
      }
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(install.folder())) {
    EXPECT_EQ(entry.path().filename().string().find("host"), std::string::npos)
        << "made " << entry.path();
  }
}

TEST(ErrorLogTest, LineHasTheExactLayout) {
  const DateTime at = MakeDateTime(2024, 3, 5, 7, 8, 9);
  EXPECT_EQ(ErrorLogLine(at, "msg", "", 999), "2024/3/5  07:08:09    msg   Value:   Index:999");
  EXPECT_EQ(ErrorLogLine(at, "m", "12.5", -3), "2024/3/5  07:08:09    m   Value:12.5   Index:-3");
  EXPECT_EQ(FailureDetail(Failure(13, "集計", "型が一致しません。")),
            "ｴﾗｰ番号  13集計 でｴﾗｰが発生しました。\r型が一致しません。");
  EXPECT_EQ(FailureDetail(Failure(-2147217900, "ADODB", "x")),
            "ｴﾗｰ番号 -2147217900ADODB でｴﾗｰが発生しました。\rx");
}

TEST(ErrorLogTest, RunFailureAppendsTwoCp932LinesToTodaysFile) {
  TempInstall install;
  SetProgramName("集計");
  ReportRunFailure("ﾒｲﾝDBの集計保存エラー発生", Failure(err::kTypeMismatch, "", "Type mismatch"));
  WriteErrorLog("third", "", 999);
  const std::string bytes = install.Read(TodaysLog());
  const std::string text = Cp932ToUtf8(bytes);
  EXPECT_NE(text.find("ﾒｲﾝDBの集計保存エラー発生   Value:   Index:999\r\n"), std::string::npos);
  EXPECT_NE(
      text.find("ｴﾗｰ番号  13集計 でｴﾗｰが発生しました。\rType mismatch   Value:   Index:999\r\n"),
      std::string::npos);
  EXPECT_NE(text.find("third"), std::string::npos);
  // Half-width katakana are single bytes in the file.
  EXPECT_NE(bytes.find("\xD2\xB2\xDD"
                       "DB"),
            std::string::npos);
}

TEST(RunningFlagTest, AFlagThatCannotBeWrittenIsLogged) {
  TempInstall install;
  SetRunningFlag(true);
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "1");
  // A folder where the file should be refuses every write, also to root.
  std::filesystem::remove(install.Path("VELMORI.ini"));
  std::filesystem::create_directory(install.Path("VELMORI.ini"));
  SetRunningFlag(false);
  EXPECT_NE(Cp932ToUtf8(install.Read(TodaysLog())).find("SYUKEI FLG書込みエラー発生   Value:0"),
            std::string::npos);
}

}  // namespace
}  // namespace velmori
