// The built 設定 on a temporary installation made by mkinstall: it ends at
// once unless started with its argument, and with it runs as the one copy.

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/plant_fixture.h"
#include "tests/desktop_program.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

class SettingsE2eTest : public ::testing::Test {
 protected:
  SettingsE2eTest() : plant_(VELMORI_BIN_DIR "/mkinstall") {}
  fs::path Program() const { return plant_.Path("設定"); }
  test::PlantFixture plant_;
};

TEST_F(SettingsE2eTest, InstalledBesideTheBatchPrograms) {
  EXPECT_TRUE(fs::exists(Program()));
  EXPECT_TRUE(fs::exists(plant_.Path("集計")));
}

// Ending at once with 0 is ending before the menu: shown, it would wait
// for the engineer.
TEST_F(SettingsE2eTest, WithoutItsArgumentItEndsAtOnce) {
  for (const char* command_line : {"", "s", "X", "S S", "SS", "-style S"}) {
    SCOPED_TRACE(std::string("'") + command_line + "'");
    EXPECT_EQ(desktop::EndsWithin20s(desktop::Start(Program(), command_line)),
              std::optional<int>(0));
  }
  EXPECT_FALSE(desktop::LockHeld(plant_.folder(), "設定"));
}

TEST_F(SettingsE2eTest, WithItsArgumentItRunsAsTheOneCopy) {
  const pid_t first = desktop::Start(Program(), "S");
  ASSERT_TRUE(desktop::WaitForLock(plant_.folder(), "設定"));
  // A second copy with the argument ends at once; the first still shows
  // its menu.
  EXPECT_EQ(desktop::EndsWithin20s(desktop::Start(Program(), "S")), std::optional<int>(0));
  EXPECT_TRUE(desktop::StillRunning(first));
  desktop::Stop(first);
}

}  // namespace
}  // namespace velmori
