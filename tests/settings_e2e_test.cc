// The built 設定 on a temporary installation made by mkinstall: it ends at
// once unless started with its argument, and with it runs as the one copy.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/plant_fixture.h"
#include "tests/desktop_program.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

class SettingsE2eTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant_ = std::make_unique<test::PlantFixture>(VELMORI_BIN_DIR "/mkinstall", GetParam());
  }
  fs::path Program() const { return plant_->Path("設定"); }
  std::unique_ptr<test::PlantFixture> plant_;
};

TEST_P(SettingsE2eTest, InstalledBesideTheBatchPrograms) {
  EXPECT_TRUE(fs::exists(Program()));
  EXPECT_TRUE(fs::exists(plant_->Path("集計")));
}

// Ending at once with 0 is ending before the menu: shown, it would wait
// for the engineer.
TEST_P(SettingsE2eTest, WithoutItsArgumentItEndsAtOnce) {
  for (const char* command_line : {"", "s", "X", "S S", "SS", "-style S"}) {
    SCOPED_TRACE(std::string("'") + command_line + "'");
    EXPECT_EQ(desktop::EndsByItself(desktop::Start(Program(), command_line)),
              std::optional<int>(0));
  }
  EXPECT_FALSE(desktop::LockHeld(plant_->folder(), "設定"));
}

TEST_P(SettingsE2eTest, WithItsArgumentItRunsAsTheOneCopy) {
  const pid_t first = desktop::Start(Program(), "S");
  ASSERT_TRUE(desktop::WaitForLock(plant_->folder(), "設定"));
  // A second copy with the argument ends at once; the first still shows
  // its menu.
  EXPECT_EQ(desktop::EndsByItself(desktop::Start(Program(), "S")), std::optional<int>(0));
  EXPECT_TRUE(desktop::StillRunning(first));
  desktop::Stop(first);
}

INSTANTIATE_TEST_SUITE_P(Engines, SettingsE2eTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
