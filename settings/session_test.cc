// The database the dialogs of 設定 share: on a server, one connection for
// the session, made again only when it no longer answers.

#include "settings/session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/testing/plant_fixture.h"
#include "platform/db/db_pg.h"
#include "settings/launch.h"
#include "testsupport/pg_database.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/test_needs.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

VELMORI_TEST_NEEDS(PgSettingsSessionTest, kServer);
class PgSettingsSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
    plant_ = std::make_unique<test::PlantFixture>(test::DbEngine::kPostgres);
    plant_->AddTag({.name = "A_FLOW"});
    plant_->CloseDatabases();
    session_.SetPaths(FormSettingsPaths(plant_->server()->uri(), plant_->folder()));
  }

  // The sessions on the plant's database, psql's own left out.
  std::string Sessions() const {
    return plant_->server()->Psql(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
        "pg_backend_pid()");
  }
  // Whether one session is left once those closed or ended have gone: a
  // server process leaves pg_stat_activity a moment after its client hung
  // up or it was told to end, later still on a busy machine.
  bool OneSessionLeft() const {
    return test::WaitUntil([&] { return Sessions() == "1\n"; }, test::kWaitLimit,
                           std::chrono::milliseconds(50));
  }

  // What a dialog does when it opens and closes: its lists read, in
  // exchanges with the server counted.
  int64_t OpenAndCloseADialog() {
    const int64_t before = db::ServerRoundTrips();
    EXPECT_TRUE(ReadFromMasterDatabase(session_, seam_, [](db::Database& master) {
      master.OpenRecordset("SELECT TAG FROM M_TAG", db::RecordsetType::kSnapshot)->Close();
    }));
    const int64_t round_trips = db::ServerRoundTrips() - before;
    CloseSharedDatabase(session_);
    return round_trips;
  }

  std::unique_ptr<test::PlantFixture> plant_;
  SettingsSession session_;
  ScriptedMessages seam_;
};

TEST_F(PgSettingsSessionTest, DialogsShareOneConnectionMadeAgainOnlyWhenItIsGone) {
  OpenAndCloseADialog();
  EXPECT_TRUE(OneSessionLeft()) << Sessions();
  // The next dialogs make no connection and prepare the read no more: a
  // look that the connection still answers (prepared the first time), and
  // the read.
  for (int round_trips : {3, 2, 2}) {
    EXPECT_EQ(OpenAndCloseADialog(), round_trips);
    EXPECT_TRUE(OneSessionLeft()) << Sessions();
  }
  // The server ends it (a restart, a dead link): the next dialog makes a
  // new one and works.
  plant_->server()->Psql(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
      "current_database() AND pid <> pg_backend_pid()");
  OpenAndCloseADialog();
  EXPECT_TRUE(seam_.texts().empty());
  EXPECT_TRUE(OneSessionLeft()) << Sessions();
}

}  // namespace
}  // namespace velmori
