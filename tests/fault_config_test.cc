// The batch programs on configuration files an engineer or a failed tool
// left odd: garbage lines, sections and keys given twice, lines of half a
// megabyte, bytes that are no code page 932 text, a file larger than any
// configuration, a read-only file, no file. The programs read what the profile rules give (the
// first section and the first key of a name count), never crash, and leave every line they do not
// write as it was.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "tests/fault_harness.h"

namespace velmori {
namespace {

using test::PlantFixture;
namespace fs = std::filesystem;

class ConfigFaultTest : public ::testing::Test {
 protected:
  ConfigFaultTest() : plant(VELMORI_BIN_DIR "/mkinstall") {
    tag = plant.AddTag({.name = "A"});
    std::map<std::string, std::map<int, double>> m;
    for (int minute = 540; minute < 780; ++minute) m["A"][minute] = 5;
    plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
    plant.CloseDatabases();
  }

  int Run(const std::string& program, const std::string& now, const std::string& arg = "") {
    return fault::Run(plant.Path(program), now, arg, plant.Path("output.txt"));
  }

  std::string Log() const { return Cp932ToUtf8(plant.Read("LXLOG/20240105.TXT")); }

  PlantFixture plant;
  int64_t tag = 0;
};

TEST_F(ConfigFaultTest, GarbageTwiceGivenNamesLongLinesAndForeignBytes) {
  // A NUL, bytes that are no code page 932 character, a lead byte without
  // its second byte.
  static const char kJunk[] = "a nul\0byte, \x80\xA0\xFD\xFE\xFF, a lone lead byte\x81\r\n";
  // Two of them still make a file the size limit lets through.
  const std::string megabyte_x(500000, 'x');
  const std::string megabyte_y(500000, 'y');
  const std::string ini = std::string("\xEF\xBB\xBF; a byte-order mark before a comment\r\n") +
                          "this line means nothing\r\n"
                          "=a value without a key\r\n"
                          "[an unclosed section\r\n" +
                          std::string(kJunk, sizeof kJunk - 1) +
                          "[SERVER]\r\n"
                          "FLG=0\r\n"
                          "FLG=1\r\n"  // the second key of a name counts for nothing
                          "[DB]\r\n"
                          "Hozon=5\r\n"
                          "Hozon=not a number\r\n"
                          "Name=\r\n"
                          "[BackUpDB]\r\n"
                          "Flg=0\r\n"
                          "Name=" +
                          megabyte_x + "\r\n" + megabyte_y + "\r\n" +
                          "Hozon=5\r\n"
                          "[Nippou]\r\n"
                          "  Hour =  1  \r\n"
                          "Hour=8\r\n"
                          "[Geppou]\r\n"
                          "Day=1\r\n"
                          "[Nenpou]\r\n"
                          "Month=1\r\n"
                          "[SYUKEI]\r\n"
                          "FLG=0\r\n"
                          "[\x82\xA0\x82\xA2]\r\n"  // a section named in kana
                          "\x83\x5C=\x95\x5C\r\n"   // second bytes that read as '\' in ASCII
                          "[\x83\x5D]\r\n"          // a second byte that reads as ']'
                          "[NIPPOU]\r\n"            // the same section again, in capitals
                          "Hour=9\r\n"
                          "[Geppou]\r\n"
                          "Day=21\r\n"
                          "[Nenpou]\r\n"
                          "Month=4\r\n"
                          "[DB]\r\n"
                          "Hozon=not a number\r\n";
  plant.Write("VELMORI.ini", ini);

  ASSERT_EQ(Run("集計", "2024/01/05 11:05:00"), 0);
  ASSERT_EQ(Run("snapcount", "2024/01/05 11:05:30"), 0);
  ASSERT_EQ(Run("fivecount", "2024/01/05 11:05:20"), 0);
  ASSERT_EQ(Run("halfcount", "2024/01/05 11:10:00", "2024/01/05 11:00:00"), 0);

  // [Nippou] Hour 1: the hour ending 11:00 is column 11 of the 5th (8
  // would give column 4, 9 column 3); the hour in progress column 12.
  // [Geppou] Day 1 and [Nenpou] Month 1: month 2024/1, year 2024.
  plant.ReopenDatabases();
  EXPECT_EQ(plant.Cell("D_DDAT", tag, "2024/1/5", "DATA_11"), "5.0");
  EXPECT_EQ(plant.Cell("D_DDAT", tag, "2024/1/5", "DATA_12"), "5.0");
  EXPECT_EQ(plant.Cell("D_DDAT", tag, "2024/1/5", "DATA_4"), "<null>");
  EXPECT_EQ(plant.Cell("D_DDAT", tag, "2024/1/5", "DATA_3"), "<null>");
  EXPECT_EQ(plant.Cell("D_MDAT", tag, "2024/1", "DATA_5"), "10.0");
  EXPECT_EQ(plant.Cell("D_MDAT", tag, "2023/12", "DATA_16"), std::nullopt);
  EXPECT_EQ(plant.Cell("D_YDAT", tag, "2024", "DATA_1"), "10.0");
  EXPECT_EQ(plant.Cell("D_YDAT", tag, "2023", "DATA_10"), std::nullopt);
  fault::RawDb data(plant.Path("LX_DataBase/LXData.mdb"));
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM D_5DAT WHERE DATA = 5"), "1");
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM D_30DAT WHERE DATA = 5"), "1");

  // A long value is read as far as its key is read: [BackUpDB] Name up to
  // the bound of the databases' places.
  EXPECT_EQ(ReadConfigValue("BackUpDB", "Name"), megabyte_x.substr(0, kDatabasePlaceBytes));
  EXPECT_EQ(ReadConfigValue("あい", "ソ"), "表");
  EXPECT_EQ(Log(), "");
  // Each run set the flag to "1" and back to "0" on its own line; every
  // other byte of the file is as the engineer left it.
  EXPECT_TRUE(plant.Read("VELMORI.ini") == ini);
}

// A file larger than any configuration is something else that bears the
// name: every batch program fails its run with a line that says so, and
// neither reads nor rewrites it.
TEST_F(ConfigFaultTest, AFileLargerThanAnyConfigurationFailsEveryRunSayingSo) {
  const std::string ini =
      plant.Read("VELMORI.ini") + "[Junk]\r\nLine=" + std::string(16 << 20, 'x') + "\r\n";
  plant.Write("VELMORI.ini", ini);
  // The detail line after "ｴﾗｰ番号  75" and the run's source.
  const std::string said = " でｴﾗｰが発生しました。\r" + plant.Path("VELMORI.ini").string() +
                           " is " + std::to_string(ini.size()) +
                           " bytes long, more than the 1048576 bytes a configuration file may "
                           "hold: it is not read";
  const auto times_said = [&] {
    const std::string log = Log();
    size_t count = 0;
    for (size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) ++count;
    return count;
  };
  const struct {
    const char* program;
    const char* now;
    const char* argument;
  } runs[] = {{"集計", "2024/01/05 11:05:00", ""},
              {"fivecount", "2024/01/05 11:05:20", ""},
              {"halfcount", "2024/01/05 11:10:00", "2024/01/05 11:00:00"},
              {"snapcount", "2024/01/05 11:05:30", ""},
              {"autoprint", "2024/01/05 11:06:00", ""}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.program);
    const size_t before = times_said();
    EXPECT_EQ(Run(r.program, r.now, r.argument), 1);
    EXPECT_EQ(times_said(), before + 1) << Log();
  }
  EXPECT_NE(Log().find("ｴﾗｰ番号  75ProfileGetString" + said), std::string::npos) << Log();
  EXPECT_TRUE(plant.Read("VELMORI.ini") == ini);
  fault::RawDb data(plant.Path("LX_DataBase/LXData.mdb"));
  for (const char* table : {"D_DDAT", "D_MDAT", "D_YDAT", "D_30DAT", "D_5DAT"}) {
    EXPECT_EQ(data.Scalar(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
  }
}

TEST_F(ConfigFaultTest, AReadOnlyFileLogsThatTheFlagCannotBeWritten) {
  const std::string ini = plant.Read("VELMORI.ini");
  ASSERT_EQ(chmod(plant.Path("VELMORI.ini").c_str(), 0444), 0);

  ASSERT_EQ(Run("集計", "2024/01/05 11:05:00"), 0);
  ASSERT_EQ(Run("snapcount", "2024/01/05 11:05:30"), 0);
  plant.ReopenDatabases();
  EXPECT_EQ(plant.Cell("D_DDAT", tag, "2024/1/5", "DATA_11"), "5.0");
  EXPECT_EQ(plant.Cell("D_DDAT", tag, "2024/1/5", "DATA_12"), "5.0");

  // The re-aggregation launcher would wait on a flag that cannot move, so
  // both refused writes of each run are told.
  const std::vector<std::string> lines = fault::LogLines(Log());
  ASSERT_EQ(lines.size(), 4u) << Log();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string value = i % 2 == 0 ? "1" : "0";
    EXPECT_NE(lines[i].find("SYUKEI FLG書込みエラー発生   Value:" + value + "   Index:999"),
              std::string::npos)
        << lines[i];
  }
  EXPECT_TRUE(plant.Read("VELMORI.ini") == ini);
}

// Another process takes the lock the writers of the file share and never
// lets go. Each program waits for it a few seconds, then goes on without
// its flag, and tells both refused writes as it tells a read-only file's.
TEST_F(ConfigFaultTest, AWritersLockNeverGivenUpCostsTheFlagNotTheRun) {
  const std::string ini = plant.Read("VELMORI.ini");
  const int holder =
      open(plant.Path(".VELMORI.ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);

  const std::pair<const char*, const char*> runs[] = {{"集計", "2024/01/05 11:05:00"},
                                                      {"fivecount", "2024/01/05 11:05:20"},
                                                      {"snapcount", "2024/01/05 11:05:30"}};
  std::vector<pid_t> started;
  for (const auto& [program, now] : runs) {
    started.push_back(fault::Start(plant.Path(program), now, "", plant.Path("output.txt")));
  }
  for (size_t i = 0; i < started.size(); ++i) {
    EXPECT_EQ(fault::WaitAtMost(started[i]), 0) << runs[i].first << " (-2: still running)";
  }
  close(holder);

  plant.ReopenDatabases();
  EXPECT_EQ(plant.Cell("D_DDAT", tag, "2024/1/5", "DATA_11"), "5.0");
  EXPECT_EQ(plant.Cell("D_DDAT", tag, "2024/1/5", "DATA_12"), "5.0");
  fault::RawDb data(plant.Path("LX_DataBase/LXData.mdb"));
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM D_5DAT WHERE DATA = 5"), "1");

  const std::vector<std::string> lines = fault::LogLines(Log());
  ASSERT_EQ(lines.size(), 6u) << Log();
  for (const char* value : {"1", "0"}) {
    const std::string refused =
        std::string("SYUKEI FLG書込みエラー発生   Value:") + value + "   Index:999";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.ends_with(refused); }),
              3)
        << Log();
  }
  EXPECT_TRUE(plant.Read("VELMORI.ini") == ini);
}

// A clock that does not parse, or that lies in a year the tables cannot
// hold, stops every program before it starts.
TEST_F(ConfigFaultTest, AClockSettingThatDoesNotParseStopsEveryProgramBeforeItStarts) {
  const std::string ini_before = plant.Read("VELMORI.ini");
  struct Case {
    const char* now;
    const char* said;
  };
  const Case cases[] = {
      {"2024/13/05 12:01:00", "VELMORI_NOW=\"2024/13/05 12:01:00\" is no date-time"},
      {"0000/01/05 12:01:00",
       "VELMORI_NOW=\"0000/01/05 12:01:00\" lies outside the years 100 to 9999"},
      {"0099/12/31 23:59:00", "VELMORI_NOW=\"0099/12/31 23:59:00\" lies outside the years"},
  };
  for (const Case& c : cases) {
    for (const char* program : {"集計", "fivecount", "halfcount", "snapcount", "autoprint"}) {
      SCOPED_TRACE(std::string(program) + " " + c.now);
      fs::remove(plant.Path("output.txt"));
      EXPECT_EQ(Run(program, c.now), 2);
      EXPECT_NE(plant.Read("output.txt").find(c.said), std::string::npos)
          << plant.Read("output.txt");
    }
  }
  // Nothing was done: no flag raised, no log, no row.
  EXPECT_EQ(plant.Read("VELMORI.ini"), ini_before);
  EXPECT_FALSE(fs::exists(plant.Path("LXLOG")) && !fs::is_empty(plant.Path("LXLOG")));
  fault::RawDb data(plant.Path("LX_DataBase/LXData.mdb"));
  for (const char* table : {"D_DDAT", "D_MDAT", "D_YDAT", "D_30DAT", "D_5DAT"}) {
    EXPECT_EQ(data.Scalar(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
  }
}

TEST_F(ConfigFaultTest, NoFileFailsTheRunAtItsFirstNumber) {
  fs::remove(plant.Path("VELMORI.ini"));
  ASSERT_EQ(Run("集計", "2024/01/05 11:05:00"), 1);

  const std::vector<std::string> lines = fault::LogLines(Log());
  ASSERT_EQ(lines.size(), 2u) << Log();
  EXPECT_NE(lines[0].find("ﾒｲﾝDBの集計保存エラー発生   Value:集計 2024/01/05 11:00:00   Index:999"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[1].find("ｴﾗｰ番号  13"), 22u) << lines[1];
  EXPECT_NE(lines[1].find(" でｴﾗｰが発生しました。\r"), std::string::npos) << lines[1];
  // The flag's writes made the file, and no row was touched.
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  fault::RawDb data(plant.Path("LX_DataBase/LXData.mdb"));
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM D_DDAT"), "0");
}

}  // namespace
}  // namespace velmori
