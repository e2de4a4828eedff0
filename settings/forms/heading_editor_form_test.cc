/*
 * Tests the heading editor form against a plant fixture's master database. A scripted message seam
 * answers the confirmations and records each text shown. SetUp gives the session the fixture's
 * paths. Each test builds the form over session_ and seam_, and Stored reads a table straight from
 * the database so the screen can be checked against what was written. The cases cover the control
 * names, adding, renaming and deleting with their confirmations, switching to another kind, and a
 * database file that cannot be opened.
 */
#include "settings/forms/heading_editor_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

using test::ClickEntry;
using test::Control;

std::vector<std::string> Entries(QListWidget* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
  return names;
}

class HeadingEditorFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A Qt application has to exist before any widget is built.
    TestApplication();
    session_.SetPaths(FormSettingsPaths("", plant_.folder()));
  }

  std::vector<std::string> Stored(const char* table) {
    auto rs = plant_.master().OpenRecordset(
        std::string("SELECT * FROM [") + table + "] ORDER BY 名称", db::RecordsetType::kSnapshot);
    std::vector<std::string> names;
    for (; !rs->Eof(); rs->MoveNext()) names.push_back(rs->Field("名称").AsText());
    return names;
  }

  test::PlantFixture plant_;
  SettingsSession session_;
  ScriptedMessages seam_;
};

TEST_F(HeadingEditorFormTest, ControlsAsNamed) {
  HeadingEditorForm form({.session = session_, .seam = seam_});
  EXPECT_EQ(form.objectName(), "frmKoumoku");
  // cmdEnd is the close button; the longer test below ends by clicking it.
  for (const char* name : {"cmdAdd", "cmdEdit", "cmdDel", "Command5", "cmdEnd"}) {
    EXPECT_NE(Control<QPushButton>(&form, name), nullptr) << name;
  }
  for (const char* name : {"Label1(0)", "Label1(1)", "Label1(2)"}) {
    EXPECT_NE(Control<QLabel>(&form, name), nullptr) << name;
  }
  auto* combo = Control<QComboBox>(&form, "Combo1");
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  std::vector<std::string> kinds;
  for (int i = 0; i < combo->count(); ++i) kinds.push_back(combo->itemText(i).toStdString());
  // The box lists the kinds in the order of kHeadingKinds.
  EXPECT_EQ(kinds, (std::vector<std::string>{"大項目", "中項目", "小項目", "単位"}));
  EXPECT_NE(Control<QLineEdit>(&form, "txtKoumoku"), nullptr);
  EXPECT_NE(Control<QListWidget>(&form, "lstKoumoku"), nullptr);
}

// A heading added, renamed and deleted through the buttons, the questions
// answered from the script.
TEST_F(HeadingEditorFormTest, AddRenameDeleteThroughTheButtons) {
  // One unit is written before the form loads, so that switching to the unit kind later has a name
  // to list.
  plant_.master().Execute("INSERT INTO [M_UNIT] ([名称]) VALUES (?)", {db::Value("kWh")});
  HeadingEditorForm form({.session = session_, .seam = seam_});
  ASSERT_TRUE(form.Load());
  form.show();
  auto* list = Control<QListWidget>(&form, "lstKoumoku");
  auto* edit = Control<QLineEdit>(&form, "txtKoumoku");
  auto* combo = Control<QComboBox>(&form, "Combo1");
  EXPECT_EQ(combo->currentText().toStdString(), "大項目");
  // The 大項目 table holds only its empty-name row, which the list does not show.
  EXPECT_TRUE(Entries(list).empty());

  // insert is used instead of key clicks because kana and kanji would come from an input method,
  // not from single keys.
  edit->insert(QString::fromUtf8("電力"));  // typed through the input method
  // The queued answer replies yes to the confirmation that the next click asks.
  seam_.Answer(MsgResult::kYes);
  QTest::mouseClick(Control<QPushButton>(&form, "cmdAdd"), Qt::LeftButton);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"電力"}));
  // The new name becomes the chosen row.
  EXPECT_EQ(list->currentRow(), 0);
  // The empty-name row stays in the table beside the new name.
  EXPECT_EQ(Stored("大項目情報"), (std::vector<std::string>{"", "電力"}));

  // Pressing the row copies its name into the edit box, which a rename needs first.
  ClickEntry(list, 0);
  EXPECT_EQ(edit->text().toStdString(), "電力");
  edit->clear();
  edit->insert(QString::fromUtf8("電力量"));  // typed through the input method
  seam_.Answer(MsgResult::kYes);
  QTest::mouseClick(Control<QPushButton>(&form, "cmdEdit"), Qt::LeftButton);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"電力量"}));
  EXPECT_EQ(Stored("大項目情報"), (std::vector<std::string>{"", "電力量"}));

  ClickEntry(list, 0);
  seam_.Answer(MsgResult::kYes);
  QTest::mouseClick(Control<QPushButton>(&form, "cmdDel"), Qt::LeftButton);
  EXPECT_TRUE(Entries(list).empty());
  // Deleting removes only the chosen name; the empty-name row remains.
  EXPECT_EQ(Stored("大項目情報"), (std::vector<std::string>{""}));

  EXPECT_EQ(seam_.texts(),
            (std::vector<std::string>{"編集エリアに入力されたデータを登録します よろしいですか？",
                                      "修正されたデータを登録します よろしいですか？",
                                      "指定データを削除します よろしいですか？"}));
  for (const auto& asked : seam_.asked()) {
    EXPECT_EQ(asked.title, "確認");
    EXPECT_EQ(asked.buttons, MsgButtons::kYesNo);
  }
  EXPECT_TRUE(seam_.done());

  // Another kind from the box lists its table.
  combo->setCurrentIndex(3);
  // Row 3 is 単位, whose table M_UNIT holds the one row written at the start.
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"kWh"}));
  // Moving through the list by keyboard takes nothing into the edit box.
  edit->clear();
  list->setFocus();
  // The down key moves the current row but emits no itemPressed, so no name is chosen.
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(edit->text().toStdString(), "");
  // Nothing clicked: 修正 fails and says so.
  QTest::keyClicks(edit, "m3");
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  QTest::mouseClick(Control<QPushButton>(&form, "cmdEdit"), Qt::LeftButton);
  // Two texts: the confirmation, then the failure notice, because no row of the new list was
  // pressed before 修正.
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[1],
            "編集エリアの内容が正しくありません ｴﾗｰ番号  3021:No current record.");
  // The failed rename leaves M_UNIT as it was.
  EXPECT_EQ(Stored("M_UNIT"), (std::vector<std::string>{"", "kWh"}));

  QTest::mouseClick(Control<QPushButton>(&form, "cmdEnd"), Qt::LeftButton);
  // Accepting the dialog hides it.
  EXPECT_FALSE(form.isVisible());
}

TEST_F(HeadingEditorFormTest, ADatabaseThatCannotBeOpenedIsANotice) {
  // The fixture's databases are closed first so the file can be replaced.
  plant_.CloseDatabases();
  plant_.Write("LX_DataBase/Velmori.mdb", "this is no database, only text");
  HeadingEditorForm form({.session = session_, .seam = seam_});
  EXPECT_FALSE(form.Load());
  ASSERT_EQ(seam_.texts().size(), 1u);
  // rfind with position 0 only matches at the start, so this checks the prefix and leaves the
  // database's message text free.
  EXPECT_EQ(seam_.texts()[0].rfind("データベースを開けません ｴﾗｰ番号  3343:", 0), 0u)
      << seam_.texts()[0];
  // A failed open leaves no shared database in the session.
  EXPECT_EQ(session_.SharedDatabase, nullptr);
}

}  // namespace
}  // namespace velmori
