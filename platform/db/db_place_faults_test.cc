// A place's compaction and copy when any call to the engine fails on the
// way: each call the work makes is failed in turn, on each engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_place.h"
#include "platform/db/testing/engine_wrapper.h"
#include "testsupport/pg_database.h"
#include "testsupport/temp_folder.h"

namespace velmori::db {
namespace {

namespace fs = std::filesystem;

constexpr char kCut[] = "the engine was cut off here";

// A database of one table M_TAG holding the one tag `tag`.
void HoldTag(Database& db, const std::string& tag) {
  db.CreateTable("M_TAG", {{"TAG", "TEXT"}});
  db.Execute("INSERT INTO [M_TAG] ([TAG]) VALUES (?)", {Value(tag)});
}

std::string TagOf(Database& db) {
  auto set = db.OpenRecordset("SELECT [TAG] FROM [M_TAG]", RecordsetType::kSnapshot);
  return set->RecordCount() == 1 ? set->Field("TAG").AsText() : "(rows)";
}

// The folder's names: a failed copy leaves nothing of its own there.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

// The place's two schemas "master" and "data" (on a file, one file for
// both), each holding its tag; the copies' files already hold old tags.
class PlaceFaultsTest : public ::testing::TestWithParam<bool> {
 protected:
  bool OnServer() const { return GetParam(); }

  void SetUp() override {
    if (OnServer()) {
      if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
      server_ = std::make_unique<test::PgDatabase>();
      place_ = Place(server_->uri());
      auto whole = Database::OpenServerDatabase(server_->uri());
      for (const char* schema : {"master", "data"}) {
        whole->CreateServerSchema(schema);
        HoldTag(*whole, std::string("NEW_") + schema);
      }
    } else {
      const std::string path = (temp_.folder() / "Velmori.mdb").string();
      HoldTag(*Database::Create(path), "NEW_master");
      place_ = Place(path);
    }
  }

  // Runs `work` once whole, counting its calls to the engine, then again
  // with each of those calls failed in turn: `check` is told each time
  // whether the work was cut off.
  void FailEachCall(const std::function<void()>& reset, const std::function<void()>& work,
                    const std::function<void(bool cut, const std::string& call)>& check) {
    std::map<std::string, int> calls;
    {
      reset();
      WrapEngines wrap;
      work();
      calls = wrap.calls();
    }
    ASSERT_FALSE(calls.empty());
    for (const auto& [call, count] : calls) {
      if (!EngineFaults::MayFail(call)) continue;
      for (int nth = 1; nth <= count; ++nth) {
        SCOPED_TRACE(call + " #" + std::to_string(nth));
        reset();
        bool cut = false;
        {
          WrapEngines wrap;
          wrap.Fail(call, nth, Failure(err::kDbGeneric, "test", kCut));
          try {
            work();
          } catch (const Failure& f) {
            // Told as the engine gave it, not turned into another failure.
            EXPECT_EQ(f.number(), err::kDbGeneric);
            EXPECT_EQ(f.description(), kCut);
            cut = true;
          }
        }
        check(cut, call);
      }
    }
  }

  test::TempFolder temp_{"velmori-place-faults"};
  std::unique_ptr<test::PgDatabase> server_;
  Place place_;
};

INSTANTIATE_TEST_SUITE_P(Engines, PlaceFaultsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& engine) {
                           return engine.param ? "PostgreSQL" : "SQLite";
                         });

// A failure is told, or the layer lets it pass on purpose and the work is
// done whole; the database stays whole and open to all.
TEST_P(PlaceFaultsTest, ACompactionCutOffIsToldAndLeavesTheDatabaseWhole) {
  const fs::path file = temp_.Path("Velmori.mdb");
  // Pages freed, that a compaction of the file gives back.
  const auto reset = [&] {
    if (OnServer()) return;
    auto db = place_.Open("master");
    db->CreateTable("M_PAD", {{"PAD", "TEXT"}});
    db->Execute("INSERT INTO [M_PAD] ([PAD]) VALUES (?)", {Value(std::string(1 << 20, 'x'))});
    db->Execute("DROP TABLE [M_PAD]");
  };
  const std::set<std::string> before = Listing(temp_.folder());
  FailEachCall(
      reset,
      [&] {
        place_.Compact("master", {"M_TAG", "M_NONE"}, std::nullopt);
      },
      [&](bool cut, const std::string& call) {
        if (!cut) {
          EXPECT_FALSE(OnServer()) << call << " failed unseen";
          if (!OnServer()) EXPECT_LT(fs::file_size(file), 1 << 16) << call;
        }
        {
          auto db = place_.Open("master");
          EXPECT_EQ(TagOf(*db), "NEW_master");
          Transaction write(*db);  // no lock left behind
          write.Commit();
        }
        EXPECT_EQ(Listing(temp_.folder()), before);
      });
}

// Each copy's file holds its old database or the whole new one, never a
// part, and the new one unless a failure was told; no work file stays; a
// failure while the schemas are read leaves every file as it was.
TEST_P(PlaceFaultsTest, ACopyCutOffLeavesEachFileOldOrWholeAndNoWorkFile) {
  const std::vector<SchemaFile> copies = {{"master", temp_.Path("a.mdb").string()},
                                          {"data", temp_.Path("b.mdb").string()}};
  const auto reset = [&] {
    for (const SchemaFile& copy : copies) {
      fs::remove(copy.file);
      HoldTag(*Database::Create(copy.file), "OLD");
    }
  };
  // On a server each schema is written to a file of its own: its tag.
  const SchemaWriter write = [](Database& server, const std::string& schema,
                                const std::string& path) {
    EXPECT_EQ(TagOf(server), "NEW_" + schema);
    HoldTag(*Database::Create(path), TagOf(server));
  };
  reset();
  const std::set<std::string> before = Listing(temp_.folder());
  bool each_old_once = false;
  FailEachCall(
      reset, [&] { place_.CopyTo(copies, write); },
      [&](bool cut, const std::string& call) {
        std::vector<std::string> tags;
        for (const SchemaFile& copy : copies) {
          const std::string tag = TagOf(*Database::OpenReadOnly(copy.file));
          const std::string whole = OnServer() ? "NEW_" + copy.schema : "NEW_master";
          EXPECT_TRUE((cut && tag == "OLD") || tag == whole) << copy.file << ": " << tag;
          tags.push_back(tag);
        }
        if (OnServer() && call == "UseSchema") {
          EXPECT_EQ(tags, (std::vector<std::string>{"OLD", "OLD"}));
          each_old_once = true;
        }
        EXPECT_EQ(Listing(temp_.folder()), before);
      });
  EXPECT_EQ(each_old_once, OnServer());
}

}  // namespace
}  // namespace velmori::db
