/*
 * Tests the page layout editor and the print page lists against a plant fixture's master database
 * that holds two tags, A and B. Each test opens a form with a scripted message seam, drives its
 * controls by object name, and then checks both what the widgets show and what the master tables
 * hold. A dialog opened over a form is answered through a WhenShown callback that is registered
 * before the click that opens it. A question is answered Yes by queuing the answer on the seam
 * before the press that asks it.
 */
#include "settings/forms/layout_editor_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "settings/forms/print_pages_form.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/qt/held_write.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

using test::Click;
using test::ClickCell;
using test::ClickEntry;
using test::Control;
using test::CursorWatchingMessages;
using test::TagSpec;
using test::WhenShown;
using Strings = std::vector<std::string>;

// Scans the first column for the tag's text. When no row matches it records a non-fatal failure
// and returns 0, so the test goes on against the first row instead of stopping.
int RowOf(QTableWidget* grid, const std::string& tag) {
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (grid->item(r, 0)->text().toStdString() == tag) return r;
  }
  ADD_FAILURE() << tag << " is not listed";
  return 0;
}

// Collects the texts in display order, so comparing against a vector also checks their order.
Strings Entries(QListWidget* list) {
  Strings entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(list->item(i)->text().toStdString());
  return entries;
}

class LayoutEditorFormTest : public ::testing::Test {
 protected:
  // The test application must exist before any widget is made. The ids of A and B are kept so that
  // the hidden TAG_ID column and the stored rows can be compared against them.
  void SetUp() override {
    TestApplication();
    session_.SetPaths(FormSettingsPaths("", plant_.folder()));
    a_ = plant_.AddTag(TagSpec{.name = "A"});
    b_ = plant_.AddTag(TagSpec{.name = "B"});
  }

  // The TAG_IDs of one page of a kind by row, and its print list.
  Strings Rows(const char* kind, int page) {
    // Rows without a record stay empty strings. 項目NO counts from 1, so 項目NO 2 lands in rows[1].
    Strings rows(kLayoutRows);
    // The table name is the kind followed by 情報, so 日報 reads 日報情報.
    for (auto set = plant_.master().OpenRecordset(
             std::string("SELECT * FROM ") + kind + "情報 WHERE ページNO = ?",
             db::RecordsetType::kSnapshot, {page});
         !set->Eof(); set->MoveNext()) {
      rows[set->Field("項目NO").AsInteger() - 1] = set->Field("TAG_ID").AsText();
    }
    return rows;
  }
  Strings Listed(const char* kind) {
    Strings pages;
    for (auto set = plant_.master().OpenRecordset(
             std::string("SELECT PAGE FROM ") + kind + "出力ページ ORDER BY PAGE",
             db::RecordsetType::kSnapshot);
         !set->Eof(); set->MoveNext()) {
      // Pages come back as text in PAGE order, so registering page 3 gives {"3"}.
      pages.push_back(set->Field("PAGE").AsText());
    }
    return pages;
  }

  test::PlantFixture plant_;
  SettingsSession session_;
  ScriptedMessages seam_;
  int64_t a_ = 0, b_ = 0;
};

// A page filled through the picker and the row dialog, registered for 日報
// and 月報 at once.
TEST_F(LayoutEditorFormTest, FillAndRegisterAPage) {
  LayoutEditorForm form({.session = session_, .seam = seam_});
  // Load must succeed before the form is shown, since a failed Load means the editor is not to be
  // shown.
  ASSERT_TRUE(form.Load());
  form.show();
  EXPECT_EQ(form.objectName(), "frmJyoho");
  EXPECT_EQ(form.windowTitle().toStdString(), "ページレイアウト");
  auto* grid = Control<QTableWidget>(&form, "MSFlexGrid2");
  ASSERT_NE(grid, nullptr);
  // The editor has 15 rows and 4 columns. The fourth column is hidden, and the test reads the
  // row's TAG_ID from it.
  EXPECT_EQ(grid->rowCount(), 15);
  EXPECT_EQ(grid->columnCount(), 4);
  EXPECT_TRUE(grid->isColumnHidden(3));
  EXPECT_EQ(grid->item(14, 0)->text().toStdString(), "15番目");
  auto* page = Control<QComboBox>(&form, "cmbPage");
  // The page box offers 999 pages and is indexed from zero, so index 2 selects page 3.
  EXPECT_EQ(page->count(), 999);
  page->setCurrentIndex(2);  // page 3

  // Row 1 from the picker, yellow while it is open; row 2 likewise.
  for (const char* tag : {"B", "A"}) {
    // The picker callback is registered before each click. B goes into row 0 and then A into row
    // 1, and while the picker is open the clicked cell is expected to be yellow.
    WhenShown("frmItiran", [&](QWidget* list) {
      const int row = std::string(tag) == "B" ? 0 : 1;
      EXPECT_EQ(grid->item(row, 1)->background().color(), QColor(255, 255, 0));
      auto* tags = Control<QTableWidget>(list, "MSFlexGrid1");
      ClickCell(tags, RowOf(tags, tag), 0);
      Click(list, "cmd_Find");
    });
    ClickCell(grid, std::string(tag) == "B" ? 0 : 1, 1);
  }
  EXPECT_EQ(grid->item(0, 1)->text().toStdString(), "B");
  EXPECT_EQ(grid->item(1, 1)->text().toStdString(), "A");
  // Once the picker closes, the chosen row's cell is white again.
  EXPECT_EQ(grid->item(0, 1)->background().color(), QColor(255, 255, 255));
  EXPECT_EQ(session_.TagList.mode, kTagListForLayout);

  // 1行挿入 on row 1: B and A move to rows 2 and 3.
  WhenShown("frmSonyu", [&](QWidget* rows) {
    EXPECT_TRUE(Control<QRadioButton>(rows, "optClear")->isChecked());
    test::ClickOption(Control<QRadioButton>(rows, "optSonyu"));
    Click(rows, "cmdTouroku");
  });
  ClickCell(grid, 0, 0);
  EXPECT_EQ(grid->item(0, 3)->text().toStdString(), "");
  EXPECT_EQ(grid->item(1, 3)->text().toStdString(), std::to_string(b_));
  EXPECT_EQ(grid->item(2, 3)->text().toStdString(), std::to_string(a_));

  auto* title = Control<QComboBox>(&form, "cmbTitle");
  // The title box is editable, so the new title is typed through its line edit.
  title->lineEdit()->clear();
  title->lineEdit()->insert(QString::fromUtf8("ボイラ"));

  seam_.Answer(MsgResult::kYes);
  // The operation dialog opens with the kind on screen (日報) already checked. 月報 is checked as
  // well, so one registration writes both kinds.
  WhenShown("frmJyoho2", [&](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "ページレイアウト登録");
    EXPECT_TRUE(Control<QCheckBox>(dialog, "chkNip")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(dialog, "chkGep")->isChecked());
    test::ClickOption(Control<QCheckBox>(dialog, "chkGep"));
    Click(dialog, "cmdTouroku");
  });
  Click(&form, "cmdTouroku");
  // Registering asks exactly one question.
  EXPECT_EQ(seam_.texts(), Strings{"表示中のページレイアウト情報を登録します。よろしいですか？"});
  // Indices 1 and 2 hold B and A, because the inserted blank row pushed them down. 年報 was not
  // checked and stays unlisted.
  Strings want(kLayoutRows);
  want[1] = std::to_string(b_);
  want[2] = std::to_string(a_);
  for (const char* kind : {"日報", "月報"}) {
    EXPECT_EQ(Rows(kind, 3), want) << kind;
    EXPECT_EQ(Listed(kind), Strings{"3"}) << kind;
  }
  EXPECT_EQ(Listed("年報"), Strings{});

  // Another kind keeps the page and shows what was stored there.
  Control<QComboBox>(&form, "cmbTyoHyo")->setCurrentIndex(1);
  // After switching to 月報 the page stays 3, and it shows B in row 2 and the title ボイラ stored by
  // the registration.
  EXPECT_EQ(grid->item(1, 1)->text().toStdString(), "B");
  EXPECT_EQ(title->currentText().toStdString(), "ボイラ");

  // Deleting the page resets the editor to page 1 of 日報.
  seam_.Answer(MsgResult::kYes);
  // Deleting opens the same operation dialog under its delete title, with 月報, the kind on screen,
  // checked.
  WhenShown("frmJyoho2", [&](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "ページレイアウト　ページ削除");
    EXPECT_TRUE(Control<QCheckBox>(dialog, "chkGep")->isChecked());
    Click(dialog, "cmdTouroku");
  });
  Click(&form, "cmdSakujyo");
  // After the delete, page 3 of 月報 has no rows and is no longer listed, and the editor is back on
  // 日報, page 1.
  EXPECT_EQ(Rows("月報", 3), Strings(kLayoutRows));
  EXPECT_EQ(Listed("月報"), Strings{});
  EXPECT_EQ(Control<QComboBox>(&form, "cmbTyoHyo")->currentIndex(), 0);
  EXPECT_EQ(page->currentText().toStdString(), "1");
}

// The wait cursor belongs to the writing: the question of each page
// operation, and the notice of an editor that cannot open, wait for their
// answer under the ordinary cursor.
TEST_F(LayoutEditorFormTest, NoQuestionUnderTheWaitCursor) {
  // This seam records every text that was shown while the wait cursor was active.
  CursorWatchingMessages seam;
  LayoutEditorForm form({.session = session_, .seam = seam});
  ASSERT_TRUE(form.Load());
  form.show();
  // Each of the four page buttons asks one question and then opens the operation dialog, so four
  // texts are expected.
  for (const char* button : {"cmdTouroku", "cmdDel", "cmdSakujyo", "cmdSonyu"}) {
    seam.Answer(MsgResult::kYes);
    WhenShown("frmJyoho2", [&](QWidget* dialog) { Click(dialog, "cmdTouroku"); });
    Click(&form, button);
  }
  EXPECT_EQ(seam.texts().size(), 4u);
  EXPECT_EQ(seam.under_wait_cursor, Strings{});

  // This session points at a folder that does not exist, so Load fails. Its notice is the fifth
  // text, and it too is shown under the ordinary cursor.
  SettingsSession elsewhere;
  elsewhere.SetPaths(FormSettingsPaths("", plant_.Path("nothing-here")));
  LayoutEditorForm unopened({.session = elsewhere, .seam = seam});
  EXPECT_FALSE(unopened.Load());
  EXPECT_EQ(seam.texts().size(), 5u);
  EXPECT_EQ(seam.under_wait_cursor, Strings{});
}

TEST_F(LayoutEditorFormTest, ThePrintPageLists) {
  // Pages 2 and 5 get a row in 日報情報, which makes them registered pages. Page 5 is also already in
  // the output list.
  for (int p : {2, 5}) {
    plant_.master().Execute("INSERT INTO 日報情報 (ページNO, 項目NO, TAG_ID) VALUES (?, 1, ?)",
                            {p, a_});
  }
  plant_.master().Execute("INSERT INTO 日報出力ページ (PAGE) VALUES (5)");
  PrintPagesForm form({.session = session_, .seam = seam_});
  ASSERT_TRUE(form.Load());
  form.show();
  EXPECT_EQ(form.windowTitle().toStdString(), "印刷ページ設定");
  auto* registered = Control<QListWidget>(&form, "lstTourokuPage");
  auto* out = Control<QListWidget>(&form, "lstOutPage");
  EXPECT_EQ(Entries(registered), (Strings{"2", "5"}));
  EXPECT_EQ(Entries(out), Strings{"5"});

  // Three presses are made. With nothing selected the first notice appears. With 5 selected the
  // duplicate notice appears and the existing entry, row 0, is selected. With 2 selected, 2 is
  // appended after 5, not sorted.
  Click(&form, "cmdOneOut");  // nothing selected
  test::ClickEntry(registered, 1);
  Click(&form, "cmdOneOut");  // 5 is there already
  EXPECT_EQ(out->currentRow(), 0);
  test::ClickEntry(registered, 0);
  Click(&form, "cmdOneOut");
  EXPECT_EQ(Entries(out), (Strings{"5", "2"}));
  EXPECT_EQ(seam_.texts(), (Strings{"登録リストで選択してください", "ページがダブっています。"}));

  seam_.Answer(MsgResult::kYes);
  Click(&form, "cmdTouroku");
  // The stored list is read back in PAGE order, so it reads 2, 5 even though the screen order was
  // 5, 2.
  EXPECT_EQ(Listed("日報"), (Strings{"2", "5"}));
  Click(&form, "cmdAllClear");
  EXPECT_EQ(Entries(out), Strings{});
  Click(&form, "cmdAllOut");
  EXPECT_EQ(Entries(out), (Strings{"2", "5"}));
  // No 月報 pages exist in this fixture, so the registered list empties when the kind changes.
  Control<QComboBox>(&form, "cmbJyoho")->setCurrentIndex(1);
  EXPECT_EQ(Entries(registered), Strings{});
}

}  // namespace
}  // namespace velmori
