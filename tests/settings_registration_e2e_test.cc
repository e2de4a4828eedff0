// The settings dialogs registered on an installation made by mkinstall,
// then the batch programs run on what they wrote: no registration may
// leave the hourly aggregation, the interval aggregation or the scheduled
// printing failing on its configuration.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/plant_fixture.h"
#include "platform/base/cp932.h"
#include "settings/csv_output.h"
#include "settings/initial_settings.h"
#include "settings/print_storage.h"
#include "settings/seal_boxes.h"
#include "settings/session.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

class SettingsRegistrationTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant_ = std::make_unique<test::PlantFixture>(VELMORI_BIN_DIR "/mkinstall", GetParam());
    // One tag with its minutes, so that every pass has work to do.
    plant_->AddTag({.name = "FLOW"});
    std::map<int, double> minutes;
    for (int i = 0; i < 1440; ++i) minutes[i] = 10.0;
    plant_->WriteRawDay(MakeDateTime(2024, 1, 5), {{"FLOW", minutes}});
    plant_->CloseDatabases();
  }

  int Run(const std::string& program, const std::string& now) {
    const std::string command =
        "VELMORI_NOW='" + now + "' '" + plant_->Path(program).string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // 集計, fivecount and autoprint each run once; the log the three leave.
  // Each must end with status 0.
  std::string RunTheBatchPrograms() {
    fs::remove(plant_->Path("LXLOG/20240105.TXT"));
    EXPECT_EQ(Run("集計", "2024/01/05 09:00:30"), 0);
    EXPECT_EQ(Run("fivecount", "2024/01/05 09:05:20"), 0);
    EXPECT_EQ(Run("autoprint", "2024/01/05 06:30:00"), 0);
    return Cp932ToUtf8(plant_->Read("LXLOG/20240105.TXT"));
  }

  // Each dialog opened and registered as it shows, the question answered
  // Yes; `change` is what the engineer changes first.
  bool RegisterInitialSettingsAsShown() {
    InitialSettingsState state;
    LoadInitialSettings(state, file_, {});
    seam_.Answer(MsgResult::kYes);
    return RegisterInitialSettings(state, file_, seam_, session_, plant_->folder());
  }
  bool RegisterPrintStorage(const std::function<void(PrintStorageState&)>& change = nullptr,
                            bool refused = false) {
    PrintStorageState state;
    OpenPrintStorage(state, file_, {});
    if (change) change(state);
    if (!refused) seam_.Answer(MsgResult::kYes);
    return velmori::RegisterPrintStorage(state, file_, seam_);
  }
  bool RegisterCsvOutputAsShown() {
    CsvOutputState state;
    OpenCsvOutput(state, file_);
    seam_.Answer(MsgResult::kYes);
    return RegisterCsvOutput(state, file_, seam_);
  }
  bool RegisterSealBoxesAsShown() {
    SealBoxState state;
    OpenSealBoxes(state, file_);
    seam_.Answer(MsgResult::kYes);
    return RegisterSealBoxes(state, file_, seam_);
  }

  std::unique_ptr<test::PlantFixture> plant_;
  InstalledConfigFile file_;
  ScriptedMessages seam_;
  SettingsSession session_;
};

TEST_P(SettingsRegistrationTest, EachDialogOnAFreshInstallation) {
  ASSERT_EQ(RunTheBatchPrograms(), "");
  const struct {
    const char* dialog;
    std::function<bool()> registration;
  } dialogs[] = {
      {"frmSimekiri", [&] { return RegisterInitialSettingsAsShown(); }},
      {"frmMente", [&] { return RegisterPrintStorage(); }},
      {"frmCsvOut", [&] { return RegisterCsvOutputAsShown(); }},
      {"frmInkan", [&] { return RegisterSealBoxesAsShown(); }},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.dialog);
    ASSERT_TRUE(d.registration());
    EXPECT_EQ(RunTheBatchPrograms(), "");
  }
  EXPECT_TRUE(seam_.done());
  EXPECT_EQ(seam_.texts().size(), 4u);  // the four questions, and nothing else
}

// A profile without any of the keys: the four dialogs, registered as they
// show (the backup switched off, as the refusal asks; the fixed-time
// printing, which a missing key shows on, off on this PC without a
// printer), write every key the batch programs cannot do without. On a
// database server the profile keeps the [DB] Name that finds it, which the
// server PC's registration keeps.
TEST_P(SettingsRegistrationTest, TheFourDialogsMakeAnEmptyProfileWork) {
  plant_->Write("VELMORI.ini",
                plant_->on_server() ? "[DB]\r\nName=" + plant_->server()->uri() + "\r\n" : "");
  Run("集計", "2024/01/05 09:00:30");
  EXPECT_NE(Cp932ToUtf8(plant_->Read("LXLOG/20240105.TXT")), "");  // it fails as it stands

  ASSERT_TRUE(RegisterInitialSettingsAsShown());
  EXPECT_FALSE(RegisterPrintStorage(nullptr, /*refused=*/true));  // a backup to no file
  EXPECT_EQ(seam_.texts().back(), kBackupNeedsPath);
  ASSERT_TRUE(RegisterPrintStorage([](PrintStorageState& s) {
    s.backup_enabled = false;
    s.timed_print = false;
  }));
  ASSERT_TRUE(RegisterCsvOutputAsShown());
  ASSERT_TRUE(RegisterSealBoxesAsShown());
  EXPECT_EQ(RunTheBatchPrograms(), "");
}

INSTANTIATE_TEST_SUITE_P(Engines, SettingsRegistrationTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
