// The programs when their storage fails them: the data folder on a full
// file system, an error log that cannot be written, a database file that
// is no database. Each run must end, lower the running flag and leave
// every row stored before as it was; the failure is told in the log, or
// on standard error when the log itself is what fails.

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/tags/raw_data.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "tests/fault_harness.h"

namespace velmori {
namespace {

using test::PlantFixture;
using Minutes = std::map<std::string, std::map<int, double>>;
namespace fs = std::filesystem;

// A small file system of its own over a folder, taken away again at the
// end; the folder's own files reappear then.
class TmpfsMount {
 public:
  TmpfsMount(const fs::path& at, size_t bytes) : at_(at) {
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~TmpfsMount() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Fills the file system but for `left` bytes.
  void FillUpTo(size_t left) {
    struct statvfs st;
    ASSERT_EQ(statvfs(at_.c_str(), &st), 0);
    const size_t free = static_cast<size_t>(st.f_bavail) * st.f_frsize;
    ASSERT_GT(free, left);
    std::ofstream(at_ / "filler", std::ios::binary) << std::string(free - left, '\0');
  }
  void Unfill() { fs::remove(at_ / "filler"); }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string error_;
};

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class StorageFaultTest : public ::testing::Test {
 protected:
  StorageFaultTest() : plant(VELMORI_BIN_DIR "/mkinstall") {}

  // Counters rising by 10 a minute (first in tag order), averages reading
  // their number, one hour (ending 10:00) stored whole.
  void StoreAnHour(int averages, int counters) {
    counters_ = fault::AddTags(plant, "C", counters, 1, 0, "0");
    averages_ = fault::AddTags(plant, "M", averages);
    Minutes m;
    for (int minute = 540; minute < 780; ++minute) {
      for (int j = 0; j < counters; ++j) m[Name("C", j)][minute] = 10.0 * minute;
      for (int i = 0; i < averages; ++i) m[Name("M", i)][minute] = i;
    }
    plant.WriteRawDay(MakeDateTime(2024, 1, 5), m);
    plant.CloseDatabases();
    ASSERT_EQ(Run("集計", "2024/01/05 10:05:00"), 0);
    // What that run logged (the counters' first readings) is not at issue.
    fs::remove(plant.Path("LXLOG/20240105.TXT"));
  }

  // A run that must write a log line where none can be written: the day's
  // raw file is gone, so every tag's reader fails. The run ends through its
  // handler, whose own lines go to standard error instead.
  void ExpectEndedWithoutLog() {
    fs::remove(RawDataFilePath(plant.folder(), MakeDateTime(2024, 1, 5)));
    fs::remove(plant.Path("output.txt"));
    EXPECT_EQ(Run("集計", "2024/01/05 12:05:00"), 1);
    const std::string output = plant.Read("output.txt");
    EXPECT_NE(output.find("ﾒｲﾝDBの集計保存エラー発生"), std::string::npos) << output;
    EXPECT_NE(output.find("error log not written"), std::string::npos) << output;
    EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
    EXPECT_EQ(fault::IntegrityCheck(Db("LXData.mdb")), "ok");
    for (size_t i = 0; i < averages_.size(); ++i) {
      EXPECT_EQ(Cell(averages_[i], "DATA_10"), std::to_string(i) + ".0");
      EXPECT_EQ(Cell(averages_[i], "DATA_12"), "<null>");
    }
  }

  static std::string Name(const char* prefix, int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%04d", prefix, i);
    return name;
  }

  int Run(const std::string& program, const std::string& now, const std::string& arg = "") {
    return fault::Run(plant.Path(program), now, arg, plant.Path("output.txt"));
  }

  fs::path Db(const std::string& name) const { return plant.Path("LX_DataBase/" + name); }
  std::string Log() const { return Cp932ToUtf8(plant.Read("LXLOG/20240105.TXT")); }

  // One cell of D_DDAT for the 5th, read with the engine alone.
  std::string Cell(int64_t tag, const std::string& field) {
    fault::RawDb data(Db("LXData.mdb"));
    return data.Scalar("SELECT " + field +
                       " FROM D_DDAT WHERE DATE = '2024/1/5' AND TAG_ID = " + std::to_string(tag));
  }

  PlantFixture plant;
  std::vector<int64_t> averages_, counters_;
};

// However little room is left, a full disk is told as one: the engine may
// meet it as a full database or as a write of its log that failed.
class FullDiskTest : public StorageFaultTest, public ::testing::WithParamInterface<size_t> {};

INSTANTIATE_TEST_SUITE_P(RoomLeft, FullDiskTest, ::testing::Values(40 * 1024, 72 * 1024));

TEST_P(FullDiskTest, TheDataFolderOnAFullFileSystem) {
  StoreAnHour(30, 5);
  const std::string master = Bytes(Db("Velmori.mdb")), data = Bytes(Db("LXData.mdb"));
  TmpfsMount mount(plant.Path("LX_DataBase"), master.size() + data.size() + (1 << 20));
  if (!mount.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << mount.error();
  std::ofstream(Db("Velmori.mdb"), std::ios::binary) << master;
  std::ofstream(Db("LXData.mdb"), std::ios::binary) << data;
  // Room for the shared-memory files at most, not for the hour: the run
  // commits its rows in groups, each group's pages written once.
  mount.FillUpTo(GetParam());

  EXPECT_EQ(Run("集計", "2024/01/05 11:05:00"), 1);
  const std::vector<std::string> lines = fault::LogLines(Log());
  ASSERT_EQ(lines.size(), 2u) << Log();
  EXPECT_NE(lines[0].find("ﾒｲﾝDBの集計保存エラー発生   Value:集計 2024/01/05 11:00:00   Index:999"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("ｴﾗｰ番号  61"), std::string::npos) << lines[1];
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  EXPECT_EQ(fault::IntegrityCheck(Db("Velmori.mdb")), "ok");
  EXPECT_EQ(fault::IntegrityCheck(Db("LXData.mdb")), "ok");
  // The hour stored before is whole; each counter's memory is either still
  // the 10:00 reading or has moved on to 11:00 (a row that was stored).
  for (size_t i = 0; i < averages_.size(); ++i) {
    EXPECT_EQ(Cell(averages_[i], "DATA_10"), std::to_string(i) + ".0");
  }
  {
    fault::RawDb memory(Db("Velmori.mdb"));
    for (int64_t p : counters_) {
      const std::string reading =
          memory.Scalar("SELECT data FROM パルステーブル WHERE TAG_ID = " + std::to_string(p));
      EXPECT_TRUE(reading == "6000" || reading == "6600") << reading;
    }
  }

  // With room again, the hour is aggregated whole, each counter increase
  // counted once.
  mount.Unfill();
  EXPECT_EQ(Run("集計", "2024/01/05 11:05:00"), 0);
  for (size_t i = 0; i < averages_.size(); ++i) {
    EXPECT_EQ(Cell(averages_[i], "DATA_11"), std::to_string(i) + ".0");
  }
  for (int64_t p : counters_) EXPECT_EQ(Cell(p, "DATA_11"), "600");
  EXPECT_EQ(fault::LogLines(Log()).size(), 2u) << Log();
  EXPECT_EQ(fault::IntegrityCheck(Db("LXData.mdb")), "ok");
}

TEST_F(StorageFaultTest, ALogFolderThatCannotBeMade) {
  StoreAnHour(5, 0);
  fs::remove_all(plant.Path("LXLOG"));
  plant.Write("LXLOG", "a file where the log folder should be");

  // Nothing to log: the run does its hour.
  EXPECT_EQ(Run("集計", "2024/01/05 11:05:00"), 0);
  EXPECT_EQ(Cell(averages_[4], "DATA_11"), "4.0");
  ExpectEndedWithoutLog();
}

TEST_F(StorageFaultTest, ALogOnAFullFileSystem) {
  StoreAnHour(5, 0);
  TmpfsMount mount(plant.Path("LXLOG"), 64 * 1024);
  if (!mount.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << mount.error();
  mount.FillUpTo(1);
  ExpectEndedWithoutLog();
}

// A file where a database should be that is no database (a failed copy, a
// file of another program): two lines that say so, the flag lowered, and
// the file left exactly as it was.
TEST_F(StorageFaultTest, ADatabaseFileThatIsNoDatabase) {
  StoreAnHour(3, 0);
  struct Program {
    const char* name;
    const char* now;
    const char* argument;
    const char* phase;
    const char* slot;  // the value of its lines
  };
  const Program programs[] = {
      {"集計", "2024/01/05 11:05:00", "", "ﾒｲﾝDBの集計保存エラー発生", "集計 2024/01/05 11:00:00"},
      {"fivecount", "2024/01/05 11:05:20", "", "5ﾒｲﾝDBの集計保存エラー発生",
       "fivecount 2024/01/05 11:05:00"},
      {"halfcount", "2024/01/05 11:10:00", "2024/01/05 11:00:00", "30ﾒｲﾝDBの集計保存エラー発生",
       "halfcount 2024/01/05 11:00:00"},
      {"snapcount", "2024/01/05 11:05:30", "", "現時点集計保存エラー発生", ""},
  };
  std::string garbage;
  while (garbage.size() < 8192) garbage += "This is not a database, whatever its name says.\r\n";
  for (const char* file : {"Velmori.mdb", "LXData.mdb"}) {
    for (const std::string& content : {garbage, std::string()}) {
      for (const Program& p : programs) {
        SCOPED_TRACE(std::string(p.name) + " with " + file + " of " +
                     std::to_string(content.size()) + " bytes");
        const std::string original = Bytes(Db(file));
        plant.Write(std::string("LX_DataBase/") + file, content);
        fs::remove(plant.Path("LXLOG/20240105.TXT"));

        EXPECT_EQ(Run(p.name, p.now, p.argument), 1);
        const std::vector<std::string> lines = fault::LogLines(Log());
        ASSERT_EQ(lines.size(), 2u) << Log();
        EXPECT_NE(lines[0].find(std::string(p.phase) + "   Value:" + p.slot + "   Index:999"),
                  std::string::npos)
            << lines[0];
        EXPECT_NE(lines[1].find("ｴﾗｰ番号  3343DAO.Database でｴﾗｰが発生しました。\r"
                                "Unrecognized database format '" +
                                Db(file).string() + "'."),
                  std::string::npos)
            << lines[1];
        EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
        EXPECT_TRUE(Bytes(Db(file)) == content);
        EXPECT_FALSE(fs::exists(Db(std::string(file) + "-wal")));

        plant.Write(std::string("LX_DataBase/") + file, original);
      }
    }
  }
  EXPECT_EQ(fault::IntegrityCheck(Db("Velmori.mdb")), "ok");
  EXPECT_EQ(fault::IntegrityCheck(Db("LXData.mdb")), "ok");
  EXPECT_EQ(Cell(averages_[2], "DATA_10"), "2.0");
  EXPECT_EQ(Cell(averages_[2], "DATA_11"), "<null>");
}

}  // namespace
}  // namespace velmori
