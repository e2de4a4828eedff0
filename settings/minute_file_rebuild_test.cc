#include "settings/minute_file_rebuild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"
#include "core/testing/plant_fixture.h"
#include "settings/day_file_layout.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::TagSpec;

// A record by name with a few minutes set.
struct Record {
  std::string name;
  std::map<int, double> minutes;
  bool operator==(const Record&) const = default;
};

void PrintTo(const Record& r, std::ostream* os) {
  *os << r.name << "{";
  for (const auto& [m, v] : r.minutes) *os << m << ":" << v << " ";
  *os << "}";
}

std::string FileOf(const std::vector<Record>& records) {
  std::string file;
  for (const Record& r : records) {
    RawRecordContent content(r.name);
    for (const auto& [m, v] : r.minutes) content.values[m] = v;
    file += EncodeRawRecord(content);
  }
  return file;
}

class MinuteFileRebuildTest : public ::testing::Test {
 protected:
  const DateTime now_ = MakeDateTime(2024, 1, 5, 11, 5, 0);
  const std::string today_ = "LX_RawData/20240105.dat";
  const std::string work_ = "LX_RawData/work.dat";
  const std::string mark_ = "LX_RawData/work.pending";

  int64_t Tag(const std::string& name, int16_t kind = 0, int16_t collection = 1) {
    return plant_.AddTag(TagSpec{.name = name, .kind = kind, .collection = collection});
  }

  // The records of a file beneath the installation.
  std::vector<Record> Records(const std::string& relative) {
    std::vector<Record> records;
    ForEachRawRecord(plant_.Path(relative), [&](const RawRecordView& view) {
      Record r{std::string(MatchingName(view.NameField())), {}};
      for (int m = 0; m < 1440; ++m) {
        if (view.Value(m) != kMissingValue) r.minutes[m] = view.Value(m);
      }
      records.push_back(r);
      return true;
    });
    return records;
  }

  ino_t Inode(const std::string& relative) {
    struct stat st {};
    EXPECT_EQ(stat(plant_.Path(relative).c_str(), &st), 0) << relative;
    return st.st_ino;
  }

  bool Rebuild() {
    pumps_ = 0;
    return RebuildMinuteFile(plant_.master(), plant_.folder(), now_, seam_, [&] { ++pumps_; });
  }

  test::PlantFixture plant_;
  ScriptedMessages seam_;
  int pumps_ = 0;
};

// The engine has written nothing today: the file is made with one record
// per collected tag, every minute missing; there is nothing to carry over.
TEST_F(MinuteFileRebuildTest, NoFileToday) {
  Tag("B");
  Tag("A");
  Tag("CALC", 5);
  Tag("MANUAL", 0, 5);
  Tag("XL", 7);
  Tag("ODBC", 8);
  fs::remove_all(plant_.Path("LX_RawData"));
  EXPECT_TRUE(Rebuild());
  EXPECT_EQ(Records(today_), (std::vector<Record>{{"A", {}}, {"B", {}}}));
  EXPECT_FALSE(fs::exists(plant_.Path(work_)));
  EXPECT_FALSE(fs::exists(plant_.Path(mark_)));
  EXPECT_TRUE(seam_.texts().empty());
}

// A FIFO in place of today's file is no file to rebuild from and none to
// write into: the rebuild is told as failed, and never waits on it.
TEST_F(MinuteFileRebuildTest, AFifoInPlaceOfTodaysFileIsToldNotWaitedOn) {
  Tag("A");
  fs::create_directories(plant_.Path("LX_RawData"));
  ASSERT_EQ(mkfifo(plant_.Path(today_).c_str(), 0666), 0);
  EXPECT_FALSE(Rebuild());
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_NE(seam_.texts()[0].find("20240105.dat is not a regular file"), std::string::npos)
      << seam_.texts()[0];
  EXPECT_TRUE(fs::is_fifo(plant_.Path(today_)));
  EXPECT_FALSE(fs::exists(plant_.Path(work_)));
  EXPECT_FALSE(fs::exists(plant_.Path(mark_)));
}

// LX_RawData is open to the collection engine's account: whatever it
// puts in place of today's file, work.dat or the mark, the rebuild never
// reads or writes another file through it, and refuses before it touches
// today's file.
TEST_F(MinuteFileRebuildTest, NothingPlantedInTheRawFolderLeadsElsewhere) {
  Tag("A");
  const std::string day = FileOf({{"A", {{1, 1}}}});
  const std::string secret = FileOf({{"A", {{2, 2}}}});
  const std::string secret_path = "LX_DataBase/secret.dat";
  const fs::path to_secret = plant_.Path(secret_path);
  const bool superuser = geteuid() == 0;
  const struct {
    const char* what;
    std::function<void()> plant;
    const char* says;
    int number;
  } cases[] = {
      {"today's file a link", [&] { fs::create_symlink(to_secret, plant_.Path(today_)); },
       "20240105.dat is a symbolic link", 75},
      {"today's file a hard link", [&] { fs::create_hard_link(to_secret, plant_.Path(today_)); },
       "20240105.dat has another name", 75},
      {"work.dat a link, a rebuild left to redo",
       [&] {
         plant_.Write(today_, day);
         plant_.Write(mark_, "20240105.dat");
         fs::create_symlink(to_secret, plant_.Path(work_));
       },
       "work.dat is a symbolic link", 75},
      {"work.dat a link",
       [&] {
         plant_.Write(today_, day);
         fs::create_symlink(to_secret, plant_.Path(work_));
       },
       "work.dat is a symbolic link", 75},
      {"the mark a link",
       [&] {
         plant_.Write(today_, day);
         plant_.Write(secret_path, "20240105.dat");
         fs::create_symlink(to_secret, plant_.Path(mark_));
       },
       "work.pending is a symbolic link", 75},
      {"work.dat another account's",
       [&] {
         plant_.Write(today_, day);
         plant_.Write(work_, day);
         ASSERT_EQ(chown(plant_.Path(work_).c_str(), 65534, 65534), 0);
       },
       "work.dat belongs to another account", 70},
      {"the mark another account's",
       [&] {
         plant_.Write(today_, day);
         plant_.Write(mark_, "20240105.dat");
         ASSERT_EQ(chown(plant_.Path(mark_).c_str(), 65534, 65534), 0);
       },
       "work.pending belongs to another account", 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string says = c.says;
    if (says.find("another account") != std::string::npos && !superuser) continue;
    fs::remove_all(plant_.Path("LX_RawData"));
    fs::create_directories(plant_.Path("LX_RawData"));
    plant_.Write(secret_path, secret);
    ASSERT_EQ(chmod(to_secret.c_str(), 0600), 0);
    c.plant();
    const std::string secret_before = plant_.Read(secret_path);
    const bool today_is_file = fs::is_regular_file(fs::symlink_status(plant_.Path(today_))) &&
                               fs::hard_link_count(plant_.Path(today_)) == 1;
    seam_.Clear();

    EXPECT_FALSE(Rebuild());
    EXPECT_EQ(seam_.texts().size(), 1u);
    const std::string told = seam_.texts().empty() ? "" : seam_.texts()[0];
    EXPECT_EQ(told.rfind("ｴﾗｰ番号  " + std::to_string(c.number) + ":", 0), 0u) << told;
    EXPECT_NE(told.find(says), std::string::npos) << told;
    EXPECT_EQ(plant_.Read(secret_path), secret_before);
    EXPECT_EQ(fs::status(to_secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    if (today_is_file) {
      EXPECT_EQ(plant_.Read(today_), day);
    }
    // Nor was it copied out.
    if (fs::is_regular_file(fs::symlink_status(plant_.Path(work_)))) {
      EXPECT_NE(plant_.Read(work_), secret_before);
    }
  }
}

// work.dat holds the day's values for the rebuild alone: it is the
// programs' account's and no other may read it, whatever the umask or an
// older work.dat allowed. Today's file stays whose it was: the engine's
// account may own it.
TEST_F(MinuteFileRebuildTest, WorkDatIsOwnerOnly) {
  Tag("A");
  const mode_t umask_before = umask(022);
  plant_.Write(today_, FileOf({{"A", {{1, 1}}}}));
  const bool superuser = geteuid() == 0;
  if (superuser) {
    ASSERT_EQ(chown(plant_.Path(today_).c_str(), 65534, 65534), 0);
  }
  const auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_TRUE(Rebuild()) << (seam_.texts().empty() ? "" : seam_.texts()[0]);
  EXPECT_EQ(fs::status(plant_.Path(work_)).permissions(), owner_only);
  fs::permissions(plant_.Path(work_), fs::perms::others_read | fs::perms::group_read,
                  fs::perm_options::add);
  EXPECT_TRUE(Rebuild());
  EXPECT_EQ(fs::status(plant_.Path(work_)).permissions(), owner_only);
  umask(umask_before);
  struct stat work {
  }, today{};
  ASSERT_EQ(stat(plant_.Path(work_).c_str(), &work), 0);
  ASSERT_EQ(stat(plant_.Path(today_).c_str(), &today), 0);
  EXPECT_EQ(work.st_uid, geteuid());
  if (superuser) {
    EXPECT_EQ(today.st_uid, 65534u);
  }
  EXPECT_EQ(Records(today_), (std::vector<Record>{{"A", {{1, 1}}}}));
}

// Tags added and deleted since the engine wrote the file: every tag keeps
// its minutes at its new place, in the same file, and work.dat holds the
// file as it was. A calculated tag, which has no record, changes nothing.
TEST_F(MinuteFileRebuildTest, TagsAddedAndDeleted) {
  for (const char* name : {"A", "C", "E"}) Tag(name);
  Tag("F", 5);
  const std::string before = FileOf({{"A", {{600, 1}, {601, 0}}},
                                     {"C", {{600, 3}}},
                                     {"D", {{600, 4}}},  // deleted since
                                     {"E", {{1439, 5}}}});
  plant_.Write(today_, before);
  Tag("B");
  Tag("Z", 5);
  const ino_t inode = Inode(today_);
  // Whoever held the file open writes on into the file the readers see.
  const int engine = open(plant_.Path(today_).c_str(), O_WRONLY);
  ASSERT_GE(engine, 0);

  EXPECT_TRUE(Rebuild());
  EXPECT_EQ(Records(today_),
            (std::vector<Record>{
                {"A", {{600, 1}, {601, 0}}}, {"B", {}}, {"C", {{600, 3}}}, {"E", {{1439, 5}}}}));
  EXPECT_EQ(Inode(today_), inode);
  EXPECT_EQ(plant_.Read(work_), before);
  EXPECT_FALSE(fs::exists(plant_.Path(mark_)));
  EXPECT_EQ(pumps_, 4);
  const double reading = 42;
  ASSERT_EQ(pwrite(engine, &reading, sizeof reading, kRawRecordSize + kRawNameSize + 8 * 700),
            static_cast<ssize_t>(sizeof reading));
  close(engine);
  EXPECT_EQ(Records(today_)[1], (Record{"B", {{700, 42}}}));

  // Again: work.dat takes the rebuilt file, which comes out the same.
  const std::string rebuilt = plant_.Read(today_);
  EXPECT_TRUE(Rebuild());
  EXPECT_EQ(plant_.Read(today_), rebuilt);
  EXPECT_EQ(plant_.Read(work_), rebuilt);
  EXPECT_TRUE(seam_.texts().empty());
}

// What the readers of the aggregation programs find after a rebuild: the
// record of the n-th collected tag, named after it.
TEST_F(MinuteFileRebuildTest, TheReadersFindEveryTagAtItsRecord) {
  Tag("T1");
  Tag("T3");
  plant_.Write(today_, FileOf({{"T1", {{59, 10}}}, {"T3", {{59, 30}}}}));
  Tag("T2");
  Tag("T0", 0, 5);  // manual input: no record
  ASSERT_TRUE(Rebuild());
  RawReaderContext ctx{plant_.folder(), now_, 1, 60};
  const struct {
    int16_t record;
    const char* tag;
    double value;
  } cases[] = {{1, "T1", 10}, {2, "T2", kMissingValue}, {3, "T3", 30}};
  for (const auto& c : cases) {
    ctx.record_number = c.record;
    EXPECT_EQ(RawDataGetInstant(ctx, 60, c.tag), c.value) << c.tag;
  }
}

// An empty tag master: the notice, and today's file stays as it was.
TEST_F(MinuteFileRebuildTest, AnEmptyTagMasterFailsAndTouchesNothing) {
  const std::string before = FileOf({{"A", {{1, 1}}}});
  plant_.Write(today_, before);
  EXPECT_FALSE(Rebuild());
  ASSERT_EQ(seam_.texts().size(), 1u);
  const std::string told = seam_.texts()[0];
  EXPECT_EQ(told.rfind("ｴﾗｰ番号  3021:No current record.", 0), 0u) << told;
  EXPECT_TRUE(told.ends_with(" 再設定ボタンにて1分ファイルを再度作成して下さい。")) << told;
  EXPECT_EQ(seam_.asked()[0].title, "確認");
  EXPECT_EQ(plant_.Read(today_), before);
  EXPECT_FALSE(fs::exists(plant_.Path(work_)));
}

// More records or tags than a day file holds: a notice that says so, and
// nothing touched.
TEST_F(MinuteFileRebuildTest, MoreThan32767RecordsOrTags) {
  Tag("A");
  plant_.Write(today_, "");
  fs::resize_file(plant_.Path(today_), 32768 * kRawRecordSize);
  EXPECT_FALSE(Rebuild());
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_NE(seam_.texts()[0].find("ｴﾗｰ番号  6:"), std::string::npos) << seam_.texts()[0];
  EXPECT_NE(seam_.texts()[0].find("holds 32768 records; a raw data file holds at most 32767"),
            std::string::npos)
      << seam_.texts()[0];
  EXPECT_EQ(fs::file_size(plant_.Path(today_)), 32768 * kRawRecordSize);
  EXPECT_FALSE(fs::exists(plant_.Path(work_)));

  fs::resize_file(plant_.Path(today_), 32767 * kRawRecordSize);
  plant_.master().Execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32767) "
      "INSERT INTO M_TAG (TAG, P種別, 収集種別) SELECT 'T' || i, 5, 0 FROM n");
  seam_.Clear();
  EXPECT_FALSE(Rebuild());
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_NE(seam_.texts()[0].find("ｴﾗｰ番号  6:the tag master holds more than 32767 tags"),
            std::string::npos)
      << seam_.texts()[0];
  EXPECT_EQ(fs::file_size(plant_.Path(today_)), 32767 * kRawRecordSize);
}

// A rewrite that fails half way (here the file may not grow) puts the old
// contents back: the readers see the old file, and the next rebuild
// starts from today's file again.
TEST_F(MinuteFileRebuildTest, AFailedRewriteLeavesTheOldFile) {
  Tag("A");
  Tag("C");
  const std::string before = FileOf({{"A", {{1, 1}}}, {"C", {{1, 3}}}});
  plant_.Write(today_, before);
  Tag("B");
  const ino_t inode = Inode(today_);

  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit limit{}, saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  limit.rlim_cur = before.size() + 100;
  limit.rlim_max = saved.rlim_max;
  setrlimit(RLIMIT_FSIZE, &limit);
  const bool completed = Rebuild();
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(completed);
  ASSERT_EQ(seam_.texts().size(), 1u);
  EXPECT_EQ(seam_.texts()[0].rfind("ｴﾗｰ番号  75:cannot rewrite ", 0), 0u) << seam_.texts()[0];
  EXPECT_EQ(plant_.Read(today_), before);
  EXPECT_EQ(Inode(today_), inode);
  EXPECT_EQ(plant_.Read(work_), before);
  EXPECT_FALSE(fs::exists(plant_.Path(mark_)));

  EXPECT_TRUE(Rebuild());
  EXPECT_EQ(Records(today_), (std::vector<Record>{{"A", {{1, 1}}}, {"B", {}}, {"C", {{1, 3}}}}));
}

// A rebuild that stopped after work.dat was written (the machine went
// down while today's file was half rewritten): the next one rebuilds from
// work.dat, and leaves it as it was.
TEST_F(MinuteFileRebuildTest, AnInterruptedRebuildIsDoneAgainFromWorkDat) {
  Tag("A");
  Tag("B");
  Tag("C");
  const std::string day = FileOf({{"A", {{1, 1}}}, {"C", {{1, 3}}}});
  plant_.Write(work_, day);
  plant_.Write(mark_, "20240105.dat");
  // Half of the new layout made it to the disk.
  plant_.Write(today_, FileOf({{"A", {{1, 1}}}, {"B", {}}}).substr(0, kRawRecordSize + 300) +
                           day.substr(kRawRecordSize + 300));
  const ino_t inode = Inode(today_);
  EXPECT_TRUE(Rebuild());
  EXPECT_EQ(Records(today_), (std::vector<Record>{{"A", {{1, 1}}}, {"B", {}}, {"C", {{1, 3}}}}));
  EXPECT_EQ(Inode(today_), inode);
  EXPECT_EQ(plant_.Read(work_), day);
  EXPECT_FALSE(fs::exists(plant_.Path(mark_)));
}

// The rebuild that stopped was yesterday's: that day's file is done first
// from work.dat, then today's as usual.
TEST_F(MinuteFileRebuildTest, AnInterruptedRebuildOfYesterday) {
  Tag("A");
  Tag("B");
  const std::string yesterday = FileOf({{"B", {{1439, 2}}}});
  plant_.Write(work_, yesterday);
  plant_.Write(mark_, "20240104.dat");
  plant_.Write("LX_RawData/20240104.dat", std::string(100, '\0'));  // torn
  const std::string today = FileOf({{"B", {{0, 20}}}});
  plant_.Write(today_, today);
  EXPECT_TRUE(Rebuild());
  EXPECT_EQ(Records("LX_RawData/20240104.dat"),
            (std::vector<Record>{{"A", {}}, {"B", {{1439, 2}}}}));
  EXPECT_EQ(Records(today_), (std::vector<Record>{{"A", {}}, {"B", {{0, 20}}}}));
  EXPECT_EQ(plant_.Read(work_), today);
  EXPECT_FALSE(fs::exists(plant_.Path(mark_)));
}

// A mark that names no day file, or one without work.dat beside it, is
// nobody's: the rebuild goes on as usual and never writes outside the
// folder.
TEST_F(MinuteFileRebuildTest, AMarkThatNamesNoDayFile) {
  Tag("A");
  for (const char* mark : {"../../escape.dat", "2024010.dat", "20240105.dat"}) {
    SCOPED_TRACE(mark);
    fs::remove(plant_.Path(work_));
    plant_.Write(mark_, mark);
    plant_.Write(today_, FileOf({{"A", {{3, 3}}}}));
    if (std::string(mark) != "20240105.dat") plant_.Write(work_, FileOf({{"A", {{4, 4}}}}));
    EXPECT_TRUE(Rebuild());
    EXPECT_EQ(Records(today_), (std::vector<Record>{{"A", {{3, 3}}}}));
    EXPECT_FALSE(fs::exists(plant_.Path(mark_)));
  }
  EXPECT_FALSE(fs::exists(plant_.folder().parent_path().parent_path() / "escape.dat"));
}

}  // namespace
}  // namespace velmori
