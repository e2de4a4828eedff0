// The database maintenance as frmMente offers it: 参照, コピー, DB最適化 and
// データクリア with frmDataClear, pressed on the real forms.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "core/testing/plant_fixture.h"
#include "platform/db/db.h"
#include "settings/forms/data_clear_form.h"
#include "settings/forms/print_storage_form.h"
#include "settings/launch.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/qt/held_write.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::ClickOption;
using test::Control;
using test::PressWhileAWriterHolds;
using test::WhileHeld;

// Counts a table's rows by opening the database read-only; the table name goes into the query
// inside brackets.
int64_t Rows(const std::string& path, const std::string& table) {
  auto db = db::Database::OpenReadOnly(path);
  return db
      ->OpenRecordset("SELECT count(*) AS n FROM [" + table + "]", db::RecordsetType::kSnapshot)
      ->Field("n")
      .AsInteger();
}

class DbMaintenanceFormTest : public ::testing::Test {
 protected:
  // Points the session at the plant's folder, puts one row for each of tags 1 to 3 into D_DDAT,
  // D_MDAT and D_YDAT, then closes the plant's databases so that only the forms have them open.
  DbMaintenanceFormTest() {
    session_.SetPaths(FormSettingsPaths("", plant_.folder()));
    for (int tag = 1; tag <= 3; ++tag) {
      for (const char* table : {"D_DDAT", "D_MDAT", "D_YDAT"}) {
        plant_.data().Execute(std::string("INSERT INTO ") + table + " (TAG_ID, DATE) VALUES (?, ?)",
                              {tag, "2024/01/05"});
      }
    }
    plant_.CloseDatabases();
    // The copy in BrowseThenCopyThenCompact is made into this folder.
    fs::create_directories(plant_.Path("backup"));
  }

  // Presses a button of `form` and hands the modal dialog that opens over
  // it to `inside`. Returns the dialog's objectName, "" when none opened.
  std::string PressAndLook(QWidget* form, const char* button,
                           const std::function<void(QWidget*)>& inside) {
    std::string opened;
    // The timer's ticks run inside the modal loop that the click starts, which is how the dialog
    // is reached while mouseClick has not yet returned.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      // Ticks before the dialog is up do nothing, and so does a tick that finds the form itself as
      // the active modal widget.
      if (dialog == nullptr || dialog == form || !dialog->isVisible()) return;
      // Stopped before inside runs, so no later tick handles the same dialog again.
      look.stop();
      opened = dialog->objectName().toStdString();
      inside(dialog);
      // A dialog that inside left open is closed, which ends its modal loop and lets mouseClick
      // return.
      if (dialog->isVisible()) dialog->close();
    });
    look.start();
    QTest::mouseClick(Control<QPushButton>(form, button), Qt::LeftButton);
    // Also stops the timer when no dialog ever opened.
    look.stop();
    return opened;
  }

  QApplication& app_ = TestApplication();
  test::PlantFixture plant_;
  SettingsSession session_;
  ScriptedMessages seam_;
};

// Browse, copy and compact on one form, each question answered Yes, with nothing written to the
// configuration.
TEST_F(DbMaintenanceFormTest, BrowseThenCopyThenCompact) {
  PrintStorageForm form({.session = session_, .seam = seam_});
  form.Load();
  form.show();
  const std::string target = plant_.Path("backup/LXData.mdb").string();
  // The browse answer is this path, which the path box then shows.
  seam_.AnswerDialog(target);
  QTest::mouseClick(Control<QPushButton>(&form, "cmdSansyo"), Qt::LeftButton);
  EXPECT_EQ(Control<QLineEdit>(&form, "txtBackDbPath")->text().toStdString(), target);

  seam_.Answer(MsgResult::kYes);
  QTest::mouseClick(Control<QPushButton>(&form, "cmdCopy"), Qt::LeftButton);
  // The copy holds the three D_DDAT rows, and a Velmori.mdb is expected beside it in backup with
  // no M_TAG rows.
  EXPECT_EQ(Rows(target, "D_DDAT"), 3);
  EXPECT_EQ(Rows(plant_.Path("backup/Velmori.mdb").string(), "M_TAG"), 0);

  seam_.Answer(MsgResult::kYes);
  QTest::mouseClick(Control<QPushButton>(&form, "Command4"), Qt::LeftButton);
  EXPECT_TRUE(seam_.done());
  EXPECT_EQ(seam_.texts(),
            (std::vector<std::string>{"DBを指定のﾃﾞｨﾚｸﾄﾘにｺﾋﾟｰします。よろしいですか？",
                                      "メインデータベースを最適化します。よろしいですか？"}));
  // Compaction keeps the data rows.
  EXPECT_EQ(Rows(session_.DataDbPath.name(), "D_DDAT"), 3);
  // Not registered by any of it.
  EXPECT_EQ(ReadConfigValue("BackUpDB", "Name"), "");
}

// DB最適化 waits for an aggregation run's write with the window painted.
TEST_F(DbMaintenanceFormTest, TheCompactionWaitsForAWriterWithTheWindowPainted) {
  PrintStorageForm form({.session = session_, .seam = seam_});
  form.Load();
  form.show();
  seam_.Answer(MsgResult::kYes);
  // The press happens while another writer holds the data database; held tells whether the window
  // stayed painted and the wait cursor came up meanwhile.
  const WhileHeld held = PressWhileAWriterHolds(session_.DataDbPath.name(), [&] {
    QTest::mouseClick(Control<QPushButton>(&form, "Command4"), Qt::LeftButton);
  });
  EXPECT_TRUE(held.painted);
  EXPECT_TRUE(held.wait_cursor);
  // The wait cursor is gone once the press has returned.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(seam_.texts(),
            (std::vector<std::string>{"メインデータベースを最適化します。よろしいですか？"}));
  EXPECT_EQ(Rows(session_.DataDbPath.name(), "D_DDAT"), 3);
}

// データクリア waits for it the same way, then clears: the question is
// asked before the wait cursor comes up, and the dialog closes after.
TEST_F(DbMaintenanceFormTest, TheDataClearWaitsForAWriterWithTheWindowPainted) {
  DataClearForm dialog({.session = session_, .seam = seam_});
  dialog.show();
  seam_.Answer(MsgResult::kYes);
  const WhileHeld held = PressWhileAWriterHolds(session_.DataDbPath.name(), [&] {
    QTest::mouseClick(Control<QPushButton>(&dialog, "cmdTouroku"), Qt::LeftButton);
  });
  EXPECT_TRUE(held.painted);
  EXPECT_TRUE(held.wait_cursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Once the writer let go the clear ran and the dialog was accepted.
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(seam_.texts(),
            (std::vector<std::string>{"指定データをクリアします。よろしいですか？"}));
  for (const char* table : {"D_DDAT", "D_MDAT", "D_YDAT"}) {
    EXPECT_EQ(Rows(session_.DataDbPath.name(), table), 0) << table;
  }
  // After the clear no shared database is left open in the session.
  EXPECT_EQ(session_.SharedDatabase, nullptr);
}

TEST_F(DbMaintenanceFormTest, TheDataClearDialog) {
  DataClearForm dialog({.session = session_, .seam = seam_});
  EXPECT_EQ(dialog.objectName(), "frmDataClear");
  EXPECT_EQ(dialog.windowTitle().toStdString(), "データクリア画面");
  const char* captions[] = {"全データ", "日報のみ",  "月報のみ",
                            "年報のみ", "5分報のみ", "30分報のみ"};
  // Six options by index, only the first checked.
  for (int i = 0; i < 6; ++i) {
    auto* option = Control<QRadioButton>(&dialog, ("Option1(" + std::to_string(i) + ")").c_str());
    ASSERT_NE(option, nullptr) << i;
    EXPECT_EQ(option->text().toStdString(), captions[i]);
    EXPECT_EQ(option->isChecked(), i == 0);
  }
  EXPECT_EQ(Control<QPushButton>(&dialog, "cmdTouroku")->text().toStdString(), "実行");
  EXPECT_EQ(Control<QPushButton>(&dialog, "cmdTouroku")->toolTip().toStdString(),
            "上記内容で実行します。");
  EXPECT_EQ(Control<QPushButton>(&dialog, "cmdEnd")->text().toStdString(), "取消");
  EXPECT_EQ(Control<QPushButton>(&dialog, "cmdEnd")->toolTip().toStdString(), "画面を閉じます。");
}

// データクリア opens frmDataClear; No keeps it open, Yes clears the chosen
// table and closes it.
TEST_F(DbMaintenanceFormTest, DataClearFromTheMaintenanceDialog) {
  PrintStorageForm form({.session = session_, .seam = seam_});
  form.Load();
  form.show();
  bool closed = false;
  EXPECT_EQ(
      PressAndLook(&form, "Command2",
                   [&](QWidget* dialog) {
                     // Index 2 is the option whose clear touches D_MDAT alone, as the counts below
                     // show.
                     ClickOption(Control<QRadioButton>(dialog, "Option1(2)"));  // 月報のみ
                     // No leaves the dialog open and nothing cleared; the same question is then
                     // asked again and answered Yes.
                     seam_.Answer(MsgResult::kNo);
                     QTest::mouseClick(Control<QPushButton>(dialog, "cmdTouroku"), Qt::LeftButton);
                     EXPECT_TRUE(dialog->isVisible());
                     seam_.Answer(MsgResult::kYes);
                     QTest::mouseClick(Control<QPushButton>(dialog, "cmdTouroku"), Qt::LeftButton);
                     closed = !dialog->isVisible();
                   }),
      "frmDataClear");
  EXPECT_TRUE(closed);
  EXPECT_EQ(seam_.texts(),
            (std::vector<std::string>{"指定データをクリアします。よろしいですか？",
                                      "指定データをクリアします。よろしいですか？"}));
  // Only D_MDAT was emptied; D_DDAT and D_YDAT keep their three rows.
  EXPECT_EQ(Rows(session_.DataDbPath.name(), "D_MDAT"), 0);
  EXPECT_EQ(Rows(session_.DataDbPath.name(), "D_DDAT"), 3);
  EXPECT_EQ(Rows(session_.DataDbPath.name(), "D_YDAT"), 3);
  EXPECT_EQ(session_.SharedDatabase, nullptr);
}

}  // namespace
}  // namespace velmori
