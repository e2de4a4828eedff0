/*
 * Tests frmMain and, through it, frmFD against a plant fixture with a master database and
 * configuration, two temporary folders offered as drives and scripted messages. Clicking an export
 * or import button runs frmFD modally, so InDriveChoice polls from a timer for the dialog and acts
 * inside the nested loop. The tests check the control names, an export followed by a failed and a
 * good import, and the messages when the master database is missing.
 */
#include "settings/forms/engineer_tools_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "platform/db/db.h"
#include "settings/launch.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::Control;

class EngineerToolsFormTest : public ::testing::Test {
 protected:
  EngineerToolsFormTest() {
    // The session's paths point into the plant fixture's folder, so the form works on the
    // fixture's master database.
    session_.SetPaths(FormSettingsPaths("", plant_.folder()));
    plant_.AddTag({.name = "A_FLOW"});
    // The tag is written before the databases close; the export test later counts this one tag on
    // the stick.
    plant_.CloseDatabases();
    plant_.SetConfig("Title", "Name", "本社工場");
  }

  // Presses a button of frmMain and hands frmFD to `inside` once it
  // stands. Returns whether frmFD was still open after `inside`.
  bool InDriveChoice(EngineerToolsForm& form, const char* button,
                     const std::function<void(QWidget*)>& inside) {
    bool open_after = false;
    // The click on the frmMain button does not return while frmFD runs its modal loop, so a timer
    // firing every 10 ms inside that loop finds the dialog.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      // Skips ticks until a modal widget other than frmMain is up and visible.
      if (dialog == nullptr || dialog == &form || !dialog->isVisible()) return;
      // Stopped at once, so inside runs a single time.
      look.stop();
      EXPECT_EQ(dialog->objectName().toStdString(), "frmFD");
      inside(dialog);
      open_after = dialog->isVisible();
      // A dialog left open is cancelled with Command1, ending its loop so the click on frmMain
      // returns.
      if (open_after) QTest::mouseClick(Control<QPushButton>(dialog, "Command1"), Qt::LeftButton);
    });
    look.start();
    QTest::mouseClick(Control<QPushButton>(&form, button), Qt::LeftButton);
    // Stops the timer also when no frmFD ever opened.
    look.stop();
    return open_after;
  }

  std::string Label2(QWidget* dialog) {
    return Control<QLabel>(dialog, "Label2")->text().toStdString();
  }

  int64_t Tags(const fs::path& master) {
    // Opened read-only to count the rows of M_TAG in the given master.
    auto db = db::Database::OpenReadOnly(master.string());
    return db->OpenRecordset("SELECT count(*) AS n FROM M_TAG", db::RecordsetType::kSnapshot)
        ->Field("n")
        .AsInteger();
  }

  QApplication& app_ = TestApplication();
  test::PlantFixture plant_;
  test::TempFolder stick_{"velmori-stick"};
  test::TempFolder empty_{"velmori-empty"};
  SettingsSession session_;
  ScriptedMessages seam_;
  // Declared last, so it is built after the members its context refers to; the drive function
  // lists the stick with a label, then the empty folder without one.
  EngineerToolsForm form_{{.session = session_, .seam = seam_, .drives = [this] {
                             return std::vector<Drive>{{stick_.folder().string(), "STICK", true},
                                                       {empty_.folder().string(), "", false}};
                           }}};
};

TEST_F(EngineerToolsFormTest, ControlsAsNamed) {
  EXPECT_EQ(form_.objectName(), "frmMain");
  for (const char* name : {"Command2", "Command3", "Command1", "cmdEnd"}) {
    EXPECT_NE(Control<QPushButton>(&form_, name), nullptr) << name;
  }
}

// Export to the stick, change the installation, import it back; the drive
// without a database keeps frmFD open for another choice.
TEST_F(EngineerToolsFormTest, ExportAndImportThroughTheDriveChoice) {
  form_.show();
  // False means the export succeeded and accepted frmFD.
  EXPECT_FALSE(InDriveChoice(form_, "Command2", [&](QWidget* fd) {
    EXPECT_EQ(fd->windowTitle().toStdString(), "確認");
    EXPECT_EQ(Control<QLabel>(fd, "Label1")->text().toStdString(), "ドライブを指定して下さい");
    EXPECT_EQ(Label2(fd), "ＤＢ－＞指定ドライブ");
    auto* drives = Control<QComboBox>(fd, "Drive1");
    ASSERT_EQ(drives->count(), 2);
    EXPECT_EQ(drives->itemText(0).toStdString(), stick_.folder().string() + "  [STICK]");
    EXPECT_EQ(Control<QPushButton>(fd, "Command2")->text().toStdString(), "実行");
    EXPECT_EQ(Control<QPushButton>(fd, "Command1")->text().toStdString(), "取消");
    QTest::mouseClick(Control<QPushButton>(fd, "Command2"), Qt::LeftButton);
  }));
  // The export direction that OpenDriveChoice stored.
  EXPECT_EQ(form_.fd_mode(), 1);
  EXPECT_EQ(Tags(stick_.Path("Velmori.mdb")), 1);
  // The configuration file is copied too, under a name in other case.
  EXPECT_EQ(stick_.Read("velmori.ini"), plant_.Read("VELMORI.ini"));

  plant_.SetConfig("Title", "Name", "別の名前");
  // Importing from the empty folder fails, and frmFD stays open for another choice.
  EXPECT_TRUE(InDriveChoice(form_, "Command3", [&](QWidget* fd) {
    EXPECT_EQ(Label2(fd), "指定ドライブ－＞ＤＢ");
    Control<QComboBox>(fd, "Drive1")->setCurrentIndex(1);
    QTest::mouseClick(Control<QPushButton>(fd, "Command2"), Qt::LeftButton);
  }));
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"展開するDBが存在しません"});
  // The configuration still holds the name set after the export.
  EXPECT_EQ(ReadConfigValue("Title", "Name"), "別の名前");

  // A new frmFD starts at the first drive, the stick, so this import succeeds and restores the
  // exported name.
  EXPECT_FALSE(InDriveChoice(form_, "Command3", [&](QWidget* fd) {
    QTest::mouseClick(Control<QPushButton>(fd, "Command2"), Qt::LeftButton);
  }));
  EXPECT_EQ(form_.fd_mode(), 2);
  EXPECT_EQ(ReadConfigValue("Title", "Name"), "本社工場");
  // The good import adds no message.
  EXPECT_EQ(seam_.texts().size(), 1u);
  EXPECT_TRUE(form_.isVisible());
}

TEST_F(EngineerToolsFormTest, WithoutAMasterDatabaseNoDriveChoiceAndNoTool) {
  // Without the master database the transfer check fails before frmFD can open, so the clicks
  // return at once.
  fs::remove(session_.MasterDbPath.name());
  form_.show();
  for (const char* button : {"Command2", "Command3"}) {
    QTest::mouseClick(Control<QPushButton>(&form_, button), Qt::LeftButton);
  }
  QTest::mouseClick(Control<QPushButton>(&form_, "Command1"), Qt::LeftButton);  // no Pointseed
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{
                               "ＤＢが存在しません", "ＤＢが存在しません",
                               "Pointseedを起動できません " + plant_.Path("Pointseed").string()}));
  // Both checks failed before fd_mode_ was set, so it keeps its initial 0.
  EXPECT_EQ(form_.fd_mode(), 0);
}

}  // namespace
}  // namespace velmori
