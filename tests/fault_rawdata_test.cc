// 集計 on raw data files the collection engine left damaged or is still
// writing: the run ends normally, a tag whose record cannot be read is
// missing for the hour (its cell stays empty, never a wrong value), the
// hour stored before is kept, and the log says why where a reader fails.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/config.h"
#include "core/tags/raw_data.h"
#include "core/tags/raw_data_writer.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "platform/profile/profile.h"
#include "tests/fault_harness.h"

namespace velmori {
namespace {

using test::PlantFixture;
namespace fs = std::filesystem;

const DateTime kDay = MakeDateTime(2024, 1, 5);

// A record of `name` reading `value` all day.
std::string Record(const std::string& name, double value) {
  RawRecordContent r(name);
  r.values.fill(value);
  r.values[1440] = kMissingValue;
  return EncodeRawRecord(r);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct RawCase {
  const char* name;
  // Leaves the day's file as the case has it.
  std::function<void(const fs::path& file)> damage;
  // Per tag A to D: the hour's value, or nothing for a missing hour.
  std::vector<std::optional<std::string>> hour;
  int logged;  // "集計 RawDataGetValueエラー発生" lines
};

void WriteBytes(const fs::path& file, const std::string& bytes) {
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST(RawDataFaultTest, DamagedDayFilesLeaveTheirTagsMissing) {
  const std::string nameless(255, 'x');  // a name field without any blank
  const RawCase cases[] = {
      {"cut in the middle of the third record",
       [](const fs::path& f) { fs::resize_file(f, kRawRecordSize * 5 / 2); },
       {"1.0", "2.0", std::nullopt, std::nullopt},
       0},
      {"records of other tags",
       [](const fs::path& f) {
         WriteBytes(f, Record("W", 9) + Record("X", 9) + Record("Y", 9) + Record("Z", 9));
       },
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       0},
      {"a record whose name field has no blank",
       [&nameless](const fs::path& f) {
         WriteBytes(f, Record("A", 1) + Record("B", 2) + Record(nameless, 3) + Record("D", 4));
       },
       {"1.0", "2.0", std::nullopt, "4.0"},
       1},
      {"empty",
       [](const fs::path& f) { WriteBytes(f, ""); },
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       0},
      {"missing",
       [](const fs::path& f) { fs::remove(f); },
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       4},
      // The engine's account leads the day's name to a file that only the
      // programs' account may read: it is a missing file, never read.
      {"a link to a file of the programs' account",
       [](const fs::path& f) {
         const fs::path secret = f.parent_path().parent_path() / "secret.dat";
         WriteBytes(secret, Record("A", 31337.25) + Record("B", 31337.25) + Record("C", 31337.25) +
                                Record("D", 31337.25));
         fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
         fs::remove(f);
         fs::create_symlink(secret, f);
       },
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       4},
  };
  for (const RawCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlantFixture plant(VELMORI_BIN_DIR "/mkinstall");
    std::vector<int64_t> tags;
    for (const char* name : {"A", "B", "C", "D"}) tags.push_back(plant.AddTag({.name = name}));
    const fs::path file = RawDataFilePath(plant.folder(), kDay);
    WriteBytes(file, Record("A", 1) + Record("B", 2) + Record("C", 3) + Record("D", 4));
    plant.CloseDatabases();
    ASSERT_EQ(fault::Run(plant.Path("集計"), "2024/01/05 10:05:00"), 0);

    c.damage(file);
    ASSERT_EQ(fault::Run(plant.Path("集計"), "2024/01/05 11:05:00"), 0);
    plant.ReopenDatabases();
    for (size_t i = 0; i < tags.size(); ++i) {
      SCOPED_TRACE("tag " + std::to_string(i));
      EXPECT_EQ(plant.Cell("D_DDAT", tags[i], "2024/1/5", "DATA_11"), c.hour[i].value_or("<null>"));
      const std::string before = std::to_string(i + 1) + ".0";
      EXPECT_EQ(plant.Cell("D_DDAT", tags[i], "2024/1/5", "DATA_10"), before);
      // The row's summary counts the cells there are, nothing else.
      EXPECT_EQ(plant.Cell("D_DDAT", tags[i], "2024/1/5", "MAX"), before);
    }
    const std::string log = Cp932ToUtf8(plant.Read("LXLOG/20240105.TXT"));
    EXPECT_EQ(Count(log, "集計 RawDataGetValueエラー発生   Value:   Index:999\r\n"), c.logged)
        << log;
    EXPECT_FALSE(fault::HasRunFailure(log)) << log;
    EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
  }
}

// A FIFO in place of the day's file (or a device, anything but a file) is
// the day's file missing for each program that reads it: it never waits on
// it, ends as it ends without the file and puts the flag back to "0".
TEST(RawDataFaultTest, AFifoInPlaceOfTheDayFileIsAMissingFile) {
  struct Outcome {
    std::vector<int> status;
    std::string log;
    std::map<std::string, std::vector<std::string>> master, data;
    std::string flag;
  };
  const auto run = [](bool fifo) {
    Outcome o;
    PlantFixture plant(VELMORI_BIN_DIR "/mkinstall");
    plant.AddTag({.name = "A"});
    plant.AddTag({.name = "P", .kind = 1, .pattern = "0"});
    std::map<std::string, std::map<int, double>> minutes;
    for (int minute = 0; minute < 1440; ++minute) {
      minutes["A"][minute] = 5;
      minutes["P"][minute] = minute;
    }
    plant.WriteRawDay(AddDays(kDay, -1), minutes);
    plant.CloseDatabases();
    const fs::path file = RawDataFilePath(plant.folder(), kDay);
    if (fifo) {
      EXPECT_EQ(mkfifo(file.c_str(), 0666), 0);
    }

    for (const auto& [program, now] :
         {std::pair{"集計", "2024/01/05 11:05:00"}, std::pair{"fivecount", "2024/01/05 11:05:20"},
          std::pair{"snapcount", "2024/01/05 11:05:30"}}) {
      o.status.push_back(fault::WaitAtMost(fault::Start(plant.Path(program), now)));
    }
    o.log = Cp932ToUtf8(plant.Read("LXLOG/20240105.TXT"));
    o.master = fault::Contents(plant.Path("LX_DataBase/Velmori.mdb"));
    o.data = fault::Contents(plant.Path("LX_DataBase/LXData.mdb"));
    o.flag = ProfileGetString(plant.Path("VELMORI.ini"), "SYUKEI", "FLG", "");
    return o;
  };
  const Outcome missing = run(false);
  const Outcome fifo = run(true);
  EXPECT_EQ(fifo.status, missing.status) << "-2: still running";
  EXPECT_EQ(missing.status, (std::vector<int>{0, 0, 0}));
  EXPECT_FALSE(missing.log.empty());
  EXPECT_EQ(fault::LogLinesWithoutTimes(fifo.log), fault::LogLinesWithoutTimes(missing.log));
  EXPECT_EQ(fifo.master, missing.master);
  EXPECT_EQ(fifo.data, missing.data);
  EXPECT_EQ(fifo.flag, "0");
}

// The file grows and is rewritten while 集計 reads it, as when the settings
// program rebuilds it or the engine adds the records of new tags: the
// first records stay whole, the later ones come and go in pieces, and the
// minutes after the hour change all the time.
TEST(RawDataFaultTest, AFileWrittenWhileTheRunReadsIt) {
  constexpr int kTags = 40, kSteady = 20;
  PlantFixture plant(VELMORI_BIN_DIR "/mkinstall");
  const std::vector<int64_t> tags = fault::AddTags(plant, "T", kTags);
  std::vector<std::string> records;
  for (int i = 0; i < kTags; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "T%04d", i);
    records.push_back(Record(name, i + 1));
  }
  const fs::path file = RawDataFilePath(plant.folder(), kDay);
  std::string all;
  for (const std::string& r : records) all += r;
  WriteBytes(file, all);
  plant.CloseDatabases();

  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    std::mt19937 random(7);
    while (!stop) {
      if (ftruncate(fd, static_cast<off_t>(kSteady * kRawRecordSize)) != 0) break;
      for (int r = kSteady; r < kTags; ++r) {
        const off_t at = static_cast<off_t>(r * kRawRecordSize);
        for (size_t off = 0; off < kRawRecordSize; off += 997) {
          const size_t n = std::min<size_t>(997, kRawRecordSize - off);
          if (pwrite(fd, records[r].data() + off, n, at + static_cast<off_t>(off)) < 0) break;
        }
      }
      // Later minutes of every record change; the hour's minutes are
      // written again as they were.
      for (int r = 0; r < kTags; ++r) {
        const off_t values = static_cast<off_t>(r * kRawRecordSize + kRawNameSize);
        for (int minute = 600; minute < 720; ++minute) {
          const double v = minute < 660 ? r + 1 : random() % 1000;
          if (pwrite(fd, &v, sizeof v, values + minute * 8) < 0) break;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    close(fd);
  });
  const int status = fault::Run(plant.Path("集計"), "2024/01/05 11:05:00");
  stop = true;
  writer.join();
  ASSERT_EQ(status, 0);

  plant.ReopenDatabases();
  for (int i = 0; i < kTags; ++i) {
    SCOPED_TRACE("tag " + std::to_string(i));
    const std::string value = std::to_string(i + 1) + ".0";
    const std::optional<std::string> cell = plant.Cell("D_DDAT", tags[i], "2024/1/5", "DATA_11");
    if (i < kSteady) {
      EXPECT_EQ(cell, value);
    } else {
      EXPECT_TRUE(cell == value || cell == "<null>") << cell.value_or("<no row>");
    }
  }
  const std::string log = Cp932ToUtf8(plant.Read("LXLOG/20240105.TXT"));
  EXPECT_FALSE(fault::HasRunFailure(log)) << log;
  EXPECT_EQ(ReadConfigValue("SYUKEI", "FLG"), "0");
}

}  // namespace
}  // namespace velmori
