/*
 * Drives PrintStorageForm with real Qt events against a temporary install. Each test builds the
 * form from three things: a session whose paths lead into the install's folder, a scripted seam
 * that records notices and hands out answers, and a printer list the test sets before Load. Tests
 * check control names and tab order, and what Load shows from a given VELMORI.ini. They also check
 * what 登録 writes or refuses, and the two dialogs the form opens over itself. Written values are
 * read back with ReadConfigValue, notices with seam_.texts().
 */
#include "settings/forms/print_storage_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "settings/launch.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/qt/focus.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using test::ClickOption;
using test::Control;
using test::TypeText;

// Collects every item text of a list in index order, blank entries included, so a whole list can
// be compared in one expectation.
std::vector<std::string> Entries(QComboBox* list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(list->itemText(i).toStdString());
  return entries;
}

class PrintStorageFormTest : public ::testing::Test {
 protected:
  // Presses a button of the form and hands the modal dialog that opens
  // over it to `inside`, then closes it. Returns its objectName.
  std::string PressAndLook(const char* button, const std::function<void(QWidget*)>& inside) {
    std::string opened;
    // The click at the end does not return while the modal dialog runs its own event loop. This
    // timer, firing every 10 ms inside that loop, is what reaches the dialog.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      // Skips the ticks before the new dialog is up: no modal yet, the form itself, or a modal not
      // yet visible.
      if (dialog == nullptr || dialog == &form_ || !dialog->isVisible()) return;
      // Stopped before `inside` runs, so a later tick cannot take up the same dialog again while
      // `inside` is still working.
      look.stop();
      opened = dialog->objectName().toStdString();
      inside(dialog);
      // Closing the dialog ends its loop, which lets the click below return.
      QTest::mouseClick(Control<QPushButton>(dialog, "cmdEnd"), Qt::LeftButton);
    });
    look.start();
    QTest::mouseClick(Control<QPushButton>(&form_, button), Qt::LeftButton);
    // If no modal dialog opened, the timer is still running here and `opened` is returned empty.
    look.stop();
    return opened;
  }

  // Members are built in this order: the application before any widget, the install before the
  // session that points at its folder, and the seam and printer list before form_, which refers to
  // them.
  QApplication& app_ = TestApplication();
  test::TempInstall install_;
  SettingsSession session_ = [this] {
    SettingsSession session;
    session.SetPaths(FormSettingsPaths("", install_.folder()));
    return session;
  }();
  ScriptedMessages seam_;
  std::vector<std::string> printers_;  // what the machine offers
  // The printer callback returns printers_ when it is called, not when the form is made, so a test
  // may set printers_ at any point before Load.
  PrintStorageForm form_{
      {.session = session_, .seam = seam_, .printers = [this] { return printers_; }}};
};

TEST_F(PrintStorageFormTest, ControlsAsNamed) {
  EXPECT_EQ(form_.objectName(), "frmMente");
  for (const char* name : {"Command4", "Command2", "cmdCopy", "cmdSansyo", "cmdCsvOut", "cmdInkan",
                           "cmdPageOut", "cmdTouroku", "cmdEnd"}) {
    EXPECT_NE(Control<QPushButton>(&form_, name), nullptr) << name;
  }
  for (const char* name :
       {"cmbDbSave", "cmbBackDbSave", "cmbPrinter", "cmbPrintSize", "cmbTeijikoku"}) {
    ASSERT_NE(Control<QComboBox>(&form_, name), nullptr) << name;
    // A list that is not editable only takes one of its own entries, so no typed text can reach
    // the state.
    EXPECT_FALSE(Control<QComboBox>(&form_, name)->isEditable()) << name;
  }
  // An empty answer means no key of PrintStorageKeys is without its control on the form.
  EXPECT_EQ(test::ControlsMissing(&form_, form_.ControlsOfKeys(), PrintStorageKeys()),
            std::vector<std::string>{});
}

// The tab key goes down the printing frame at the left first; the
// pictures of the manual are taken by keyboard along this way.
TEST_F(PrintStorageFormTest, TabOrderFollowsTheScreen) {
  form_.Load();
  // The form must be the active window for Tab presses to move focus.
  ASSERT_TRUE(test::ShowActive(&form_));
  std::vector<std::string> visited;
  // Each name is recorded before its Tab, so the first entry is where focus starts. Twelve stops
  // reach from the printer list to the first storage list.
  for (int i = 0; i < 12; ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    visited.push_back(focus->objectName().toStdString());
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  EXPECT_EQ(visited,
            (std::vector<std::string>{"cmbPrinter", "cmbPrintSize", "Option4", "cmbTeijikoku",
                                      "chkNip", "chkGep", "chkNen", "chkTenki", "cmdCsvOut",
                                      "cmdInkan", "cmdPageOut", "cmbDbSave"}));
}

// A fresh profile and a printer that is gone: the backup must first be
// switched off, the stored printer stays, and the choices are written.
TEST_F(PrintStorageFormTest, RegistersWhatWasChosen) {
  // The stored printer is one the machine no longer offers.
  install_.Write("VELMORI.ini", "[printer]\r\nDrv=Old_Laser\r\n");
  printers_ = {"Office_Laser", "cups-pdf"};
  form_.Load();
  form_.show();
  auto* printer = Control<QComboBox>(&form_, "cmbPrinter");
  // The blank entry comes first, then the machine's printers in their order. The stored printer is
  // added at the end, since it is not among them, so it can still be shown as chosen.
  EXPECT_EQ(Entries(printer),
            (std::vector<std::string>{"", "Office_Laser", "cups-pdf", "Old_Laser"}));
  EXPECT_EQ(printer->currentText().toStdString(), "Old_Laser");
  // With no value stored, the years list shows 10 and Option1 is on.
  EXPECT_EQ(Control<QComboBox>(&form_, "cmbDbSave")->currentText().toStdString(), "10");
  EXPECT_TRUE(Control<QRadioButton>(&form_, "Option1")->isChecked());

  // The first 登録 ends in one notice and no question, and nothing is written: the [DB] Hozon read
  // back stays empty.
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdTouroku"), Qt::LeftButton);
  EXPECT_EQ(seam_.texts(),
            (std::vector<std::string>{"ﾊﾞｯｸｱｯﾌﾟする場合はﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ名を指定して下さい。"}));
  EXPECT_EQ(ReadConfigValue("DB", "Hozon"), "");

  ClickOption(Control<QRadioButton>(&form_, "Option2"));
  ClickOption(Control<QRadioButton>(&form_, "Option3"));
  ClickOption(Control<QCheckBox>(&form_, "chkTenki"));
  auto* years = Control<QComboBox>(&form_, "cmbDbSave");
  years->setCurrentIndex(years->findText("3"));
  auto* paper = Control<QComboBox>(&form_, "cmbPrintSize");
  paper->setCurrentIndex(paper->findText("A3"));
  seam_.Clear();
  // The queued Yes is the answer to the question the second 登録 asks before it writes.
  seam_.Answer(MsgResult::kYes);
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdTouroku"), Qt::LeftButton);
  EXPECT_TRUE(seam_.done());
  EXPECT_EQ(ReadConfigValue("DB", "Hozon"), "3");
  EXPECT_EQ(ReadConfigValue("Print", "Size"), "A3");
  EXPECT_EQ(ReadConfigValue("Teiji", "Flg"), "0");
  EXPECT_EQ(ReadConfigValue("BackUpDB", "Flg"), "0");
  EXPECT_EQ(ReadConfigValue("BackUpDB", "Hozon"), "10");
  EXPECT_EQ(ReadConfigValue("Tenki", "Flg"), "0");
  // The printer that is gone stays chosen in the list, so it is written back as it was stored.
  EXPECT_EQ(ReadConfigValue("Printer", "Drv"), "Old_Laser");
}

// A paper size the list does not offer (one written by hand, or by an
// older version) shows no choice; 登録 asks for one rather than writing an
// empty size that would leave autoprint without paper.
TEST_F(PrintStorageFormTest, AsksForAPaperSizeTheListDoesNotShow) {
  install_.Write("VELMORI.ini", "[Print]\r\nSize=A5\r\n[BackUpDB]\r\nFlg=0\r\n");
  form_.Load();
  form_.show();
  auto* paper = Control<QComboBox>(&form_, "cmbPrintSize");
  // A size that is not among the entries leaves no entry chosen: index -1 and empty text.
  EXPECT_EQ(paper->currentIndex(), -1);
  EXPECT_EQ(paper->currentText().toStdString(), "");

  QTest::mouseClick(Control<QPushButton>(&form_, "cmdTouroku"), Qt::LeftButton);
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"用紙ｻｲｽﾞを選択して下さい。"});
  // The refused press leaves the hand-written A5 in the file.
  EXPECT_EQ(ReadConfigValue("Print", "Size"), "A5");
  EXPECT_EQ(ReadConfigValue("DB", "Hozon"), "") << "nothing written";

  // Once a listed size is chosen, the same press asks, and writes B5 over A5.
  paper->setCurrentIndex(paper->findText("B5"));
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdTouroku"), Qt::LeftButton);
  EXPECT_TRUE(seam_.done());
  EXPECT_EQ(ReadConfigValue("Print", "Size"), "B5");
}

TEST_F(PrintStorageFormTest, OpensTheCsvAndSealBoxDialogs) {
  form_.Load();
  form_.show();
  // Each Yes is queued before its press, for the question the opened dialog's 登録 asks.
  seam_.Answer(MsgResult::kYes);
  // PressAndLook answers with the object name of the dialog that opened over the form.
  EXPECT_EQ(PressAndLook("cmdCsvOut",
                         [&](QWidget* dialog) {
                           EXPECT_EQ(dialog->windowTitle().toStdString(), "ファイル出力設定");
                           EXPECT_TRUE(Control<QRadioButton>(dialog, "Option4")->isChecked());
                           QTest::keyClicks(Control<QLineEdit>(dialog, "txtCsvPath"), "/srv/csv");
                           ClickOption(Control<QRadioButton>(dialog, "Option3"));
                           QTest::mouseClick(Control<QPushButton>(dialog, "cmdTouroku"),
                                             Qt::LeftButton);
                         }),
            "frmCsvOut");
  // Option3 chosen in the dialog is written as CsvOut 0, and the typed folder as Dir.
  EXPECT_EQ(ReadConfigValue("File", "CsvOut"), "0");
  EXPECT_EQ(ReadConfigValue("File", "Dir"), "/srv/csv");

  seam_.Answer(MsgResult::kYes);
  EXPECT_EQ(
      PressAndLook("cmdInkan",
                   [&](QWidget* dialog) {
                     EXPECT_EQ(dialog->windowTitle().toStdString(), "印鑑欄設定");
                     EXPECT_TRUE(Control<QRadioButton>(dialog, "optInkan(0)")->isChecked());
                     // Count 2 shows boxes 0 and 1 and hides box 2 on.
                     ClickOption(Control<QRadioButton>(dialog, "optInkan(2)"));
                     EXPECT_TRUE(Control<QWidget>(dialog, "shpInkan(1)")->isVisible());
                     EXPECT_FALSE(Control<QWidget>(dialog, "shpInkan(2)")->isVisible());
                     // The caption of txtName(0) is written as Name1, so index i goes to
                     // Name(i+1).
                     TypeText(Control<QLineEdit>(dialog, "txtName(0)"), QString::fromUtf8("担当"));
                     QTest::mouseClick(Control<QPushButton>(dialog, "cmdTouroku"), Qt::LeftButton);
                   }),
      "frmInkan");
  EXPECT_EQ(ReadConfigValue("Inkan", "Kosuu"), "2");
  EXPECT_EQ(ReadConfigValue("Inkan", "Name1"), "担当");
  EXPECT_EQ(ReadConfigValue("Inkan", "Flg"), "0");
  EXPECT_TRUE(seam_.done());
  // cmdEnd closes only the dialog over the form; the form itself stays open.
  EXPECT_TRUE(form_.isVisible());
}

}  // namespace
}  // namespace velmori
