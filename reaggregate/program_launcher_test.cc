// The slot loop with the launcher of a real installation, over stand-ins
// for the programs in a throw-away program folder.

#include "reaggregate/program_launcher.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/databases/db_paths.h"
#include "platform/db/db.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

class ProgramLauncherTest : public ::testing::Test {
 protected:
  void WriteProgram(const std::string& name, const std::string& script) {
    const fs::path path = install.Path(name);
    std::ofstream(path) << script;
    fs::permissions(path, fs::perms::owner_all);
  }

  test::TempInstall install{"velmori-launcher"};
};

// A slot's program that never ends is stopped at the limit, however it
// hangs, and leaves no process behind.
TEST_F(ProgramLauncherTest, AProgramThatNeverEndsIsStoppedAtTheLimit) {
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"sleeps", "exec sleep 60\n"},
      {"stopped", "kill -STOP $$\nexit 0\n"},
      {"ignores SIGTERM", "trap '' TERM\nexec sleep 60\n"},
  };
  for (const auto& c : cases) {
    WriteProgram("集計", std::string("#!/bin/sh\n") + c.script);
    ProgramLauncher launcher(/*stop_grace=*/std::chrono::milliseconds(200));
    const SlotLoopResult r = RunSlotLoop(
        ReaggregateMode::kReports, MakeDateTime(2024, 1, 5, 1), MakeDateTime(2024, 1, 5, 3),
        install.folder().string(), launcher, {},
        {.flag_poll = std::chrono::milliseconds(10), .slot_limit = std::chrono::seconds(1)});
    EXPECT_EQ(r.end, SlotLoopResult::End::kStopped) << c.what;
    EXPECT_EQ(r.slot, MakeDateTime(2024, 1, 5, 1)) << c.what;
    EXPECT_EQ(r.started, 1) << c.what;
    EXPECT_EQ(SlotLoopNotice(ReaggregateMode::kReports, r),
              "2024年01月05日 01時 の再集計で集計が制限時間内に終了しないため停止しました。"
              "再集計を中止します。")
        << c.what;
    int status;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << c.what << ": no child left";
    EXPECT_EQ(errno, ECHILD) << c.what;
  }
}

// Another aggregation runs when the loop begins: the loop waits on the
// flag and starts its slot once that program has lowered it, also when the
// flag came down right after the loop first read it (the file is read once
// and kept: a kept flag must never hide the program's write).
TEST_F(ProgramLauncherTest, AFlagLoweredByAnotherProgramIsSeenAtOnce) {
  WriteProgram("集計", "#!/bin/sh\nexit 0\n");
  install.Write("VELMORI.ini", "[SYUKEI]\r\nFLG=1\r\n");
  // Lowers the flag as the other program does, in place, past this
  // process's own writes, right after the loop's first read.
  class LoweredAfterFirstRead : public ProgramLauncher {
   public:
    explicit LoweredAfterFirstRead(fs::path ini) : ini_(std::move(ini)) {}
    std::string ReadRunningFlag() override {
      std::string flag = ProgramLauncher::ReadRunningFlag();
      if (++reads == 1) {
        std::fstream file(ini_, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(std::string("[SYUKEI]\r\nFLG=").size()));
        file << '0';
      }
      return flag;
    }
    int reads = 0;

   private:
    fs::path ini_;
  } launcher(install.Path("VELMORI.ini"));
  const SlotLoopResult r = RunSlotLoop(
      ReaggregateMode::kReports, MakeDateTime(2024, 1, 5, 1), MakeDateTime(2024, 1, 5, 1),
      install.folder().string(), launcher, {},
      {.flag_poll = std::chrono::milliseconds(10), .slot_limit = std::chrono::seconds(10)});
  EXPECT_EQ(r.end, SlotLoopResult::End::kDone) << SlotLoopNotice(ReaggregateMode::kReports, r);
  EXPECT_EQ(r.started, 1);
  EXPECT_EQ(launcher.reads, 3) << "the first read, the one after the flag came down, the end";
}

TEST_F(ProgramLauncherTest, TheLimitFollowsTheNumberOfTags) {
  EXPECT_EQ(InstallationLoopSettings().slot_limit, kLeastSlotLimit) << "no master database";

  const std::string master_file = MasterDbPlace().name();
  fs::create_directories(fs::path(master_file).parent_path());
  auto master = db::Database::Create(master_file);
  master->Execute("CREATE TABLE M_TAG (TAG_ID INTEGER)");
  master->Execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
      "INSERT INTO M_TAG (TAG_ID) SELECT i FROM n");
  master->Close();
  EXPECT_EQ(InstallationLoopSettings().slot_limit, 6000 * kSlotLimitPerTag);
}

}  // namespace
}  // namespace velmori
