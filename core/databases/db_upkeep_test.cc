/*
 * Checks that compaction and both copy routines refuse a place built from a connection text. The
 * failure must hide the text's contents and leave no output file behind.
 */
#include "core/databases/db_upkeep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/databases/schema.h"
#include "platform/base/error.h"
#include "testsupport/expect_failure.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

// A connection text names no file: each piece of work refuses it before
// it touches anything, and never shows it, as the opening does.
TEST(DbUpkeepTest, AConnectionTextIsRefusedWithoutShowingIt) {
  // The text holds a password, a host and a key word, and each is later searched for in the
  // failure message.
  const db::Place text("host=plant-db user=velmori password=Secret1 dbname=velmori");
  const test::TempFolder folder("velmori-upkeep");
  const std::string data_to = folder.Path("LXData.mdb").string();
  const std::string master_to = folder.Path("Velmori.mdb").string();
  const struct {
    const char* work;
    std::function<void()> run;
  } kCases[] = {
      {"compaction", [&] { CompactDataDatabaseAt(text, std::chrono::milliseconds::zero()); }},
      {"copy", [&] { CopyDatabaseToFile(text, kMasterSchema, master_to); }},
      {"copy of both", [&] { CopyDataAndMasterToFiles(text, text, data_to, master_to); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.work);
    // Each piece of work is run expecting err::kDbCannotOpen; the returned failure is then used
    // for its message.
    const std::optional<Failure> f =
        test::ExpectFailure(err::kDbCannotOpen, c.run, {"connection text", "password file"});
    ASSERT_TRUE(f);
    for (const char* part : {"Secret1", "plant-db", "host="}) {
      EXPECT_EQ(std::string(f->what()).find(part), std::string::npos) << f->what();
    }
    // Both output paths are checked after every case, since all cases write to the same two files.
    EXPECT_FALSE(std::filesystem::exists(data_to));
    EXPECT_FALSE(std::filesystem::exists(master_to));
  }
}

}  // namespace
}  // namespace velmori
