#include "settings/forms/tag_editor_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <string>
#include <vector>

#include "core/tags/raw_data.h"
#include "core/testing/plant_fixture.h"
#include "settings/forms/heading_editor_form.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/qt/focus.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

using test::Click;
using test::ClickCell;
using test::Control;
using test::TagSpec;
using test::WhenShown;

std::string Text(QWidget* form, const char* name) {
  if (auto* edit = Control<QLineEdit>(form, name)) return edit->text().toStdString();
  if (auto* combo = Control<QComboBox>(form, name)) return combo->currentText().toStdString();
  ADD_FAILURE() << "no box " << name;
  return "";
}

bool Checked(QWidget* form, const char* name) {
  auto* button = Control<QAbstractButton>(form, name);
  if (button == nullptr) ADD_FAILURE() << "no button " << name;
  return button != nullptr && button->isChecked();
}

void Type(QWidget* form, const char* name, const std::string& text) {
  auto* edit = Control<QLineEdit>(form, name);
  ASSERT_NE(edit, nullptr) << name;
  edit->clear();
  edit->insert(QString::fromStdString(text));  // as the input method puts it in
}

// The row of the list's grid that shows `tag` in its name column.
int RowOf(QTableWidget* grid, const std::string& tag) {
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (grid->item(r, 0)->text().toStdString() == tag) return r;
  }
  ADD_FAILURE() << tag << " is not listed";
  return 0;
}

class TagEditorFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    session_.SetPaths(FormSettingsPaths("", plant_.folder()));
    SetNowForTest(MakeDateTime(2024, 1, 5, 11, 5, 0));
  }
  void TearDown() override { SetNowForTest(DateTime{-1}); }

  test::PlantFixture plant_;
  SettingsSession session_;
  ScriptedMessages seam_;
};

TEST_F(TagEditorFormTest, ControlsAsNamed) {
  TagEditorForm form({.session = session_, .seam = seam_});
  EXPECT_EQ(form.objectName(), "frmTag");
  for (const char* name : {"cmdAdd", "cmdEdit", "cmdDel", "cmdAIMaxGet", "Command1", "Command4",
                           "Command3", "Command2", "Command5", "cmdCalc", "cmdEnd"}) {
    EXPECT_NE(Control<QPushButton>(&form, name), nullptr) << name;
  }
  // Every box in its frame.
  QWidget* main = form.findChild<QWidget*>("fraMainFrame");
  ASSERT_NE(main, nullptr);
  for (const char* name : {"txtTagName", "txtComment", "cmbKeta", "txtMax", "txtMin", "cmbDai",
                           "cmbTan", "chkTotal", "optRui", "optGo", "chkPals", "txtMaxCnt",
                           "txtKanzan", "chkKakin2", "txtDtag", "txtQuery", "chkMae"}) {
    auto* w = form.findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(main->isAncestorOf(w)) << name;
  }
  for (const char* name : {"chkPals", "txtMaxCnt", "txtKanzan", "chkRiki", "optZettai"}) {
    EXPECT_EQ(form.findChild<QWidget*>(name)->parentWidget()->objectName(), "Frame1") << name;
  }
  EXPECT_EQ(form.findChild<QWidget*>("optTe")->parentWidget()->objectName(), "Frame2");
  // The power factor is not shown, nor the tag number.
  form.show();
  for (const char* name : {"chkRiki", "optSusumi", "optOkure", "optZettai", "txtTagID"}) {
    EXPECT_FALSE(form.findChild<QWidget*>(name)->isVisible()) << name;
  }
  EXPECT_FALSE(Control<QComboBox>(&form, "cmbKeta")->isEditable());
  EXPECT_TRUE(Control<QComboBox>(&form, "cmbTan")->isEditable());
  // Japanese goes into the description only.
  EXPECT_FALSE(Control<QLineEdit>(&form, "txtComment")->inputMethodHints() & Qt::ImhLatinOnly);
  for (const char* name : {"txtTagName", "txtMax", "txtMin", "txtMaxCnt", "txtKanzan", "txtDtag"}) {
    EXPECT_TRUE(Control<QLineEdit>(&form, name)->inputMethodHints() & Qt::ImhLatinOnly) << name;
  }
  EXPECT_TRUE(Checked(&form, "optTotal"));
  EXPECT_TRUE(Checked(&form, "optSyun"));
}

// An empty tag master opens cleared; a new tag typed in, ticked and
// stored; closing offers the rebuild, which lays today's file out anew.
TEST_F(TagEditorFormTest, AddATagAndRebuildOnClosing) {
  plant_.AddTag(TagSpec{.name = "B"});
  plant_.WriteRawDay(MakeDateTime(2024, 1, 5), {{"B", {{600, 7}}}});
  plant_.master().Execute("DELETE FROM M_TAG");
  TagEditorForm form({.session = session_, .seam = seam_});
  ASSERT_TRUE(form.Load());
  form.show();
  EXPECT_EQ(Text(&form, "txtTagName"), "");
  EXPECT_TRUE(Checked(&form, "chkTotal"));

  Type(&form, "txtTagName", "A");
  Type(&form, "txtComment", "受電電力");
  Type(&form, "txtMax", "100");
  Type(&form, "txtMin", "0");
  Control<QComboBox>(&form, "cmbTan")->setEditText("kW");
  Click(&form, "optHei");
  seam_.Answer(MsgResult::kYes);
  Click(&form, "cmdAdd");
  Type(&form, "txtTagName", "B");
  seam_.Answer(MsgResult::kYes);
  Click(&form, "cmdAdd");
  EXPECT_EQ(form.editor().TagsChanged, 1);
  auto rs = plant_.master().OpenRecordset(
      "SELECT T.TAG, T.TAG名称, T.収集種別, U.名称 FROM M_TAG T, M_UNIT U "
      "WHERE U.単位NO = T.単位NO ORDER BY T.TAG",
      db::RecordsetType::kSnapshot);
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Field("TAG").AsText(), "A");
  EXPECT_EQ(rs->Field("TAG名称").AsText(), "受電電力");
  EXPECT_EQ(rs->Field("収集種別").AsInteger(), 1);
  EXPECT_EQ(rs->Field("名称").AsText(), "kW");
  rs->Close();

  seam_.Answer(MsgResult::kYes);
  Click(&form, "cmdEnd");
  EXPECT_FALSE(form.isVisible());
  ASSERT_EQ(seam_.texts().size(), 4u);
  EXPECT_EQ(seam_.texts()[2],
            "タグの追加・削除を実施した場合は再設定をする必要があります。ここで再設定しますか？");
  EXPECT_EQ(seam_.texts()[3], "再設定により1分ファイルを再作成しました。");
  EXPECT_EQ(seam_.asked()[3].title, "設定完了");
  std::vector<std::string> names;
  std::vector<double> at600;
  ForEachRawRecord(plant_.Path("LX_RawData/20240105.dat"), [&](const RawRecordView& r) {
    names.push_back(std::string(r.NameField().substr(0, 1)));
    at600.push_back(r.Value(600));
    return true;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(at600, (std::vector<double>{kMissingValue, 7}));
}

// The kind boxes answer clicks with their cascade; with a power-factor tag
// shown, the first click on 計算 is undone.
TEST_F(TagEditorFormTest, KindBoxesThroughClicks) {
  plant_.AddTag(TagSpec{.name = "PF", .kind = 2});
  TagEditorForm form({.session = session_, .seam = seam_});
  ASSERT_TRUE(form.Load());
  form.show();
  EXPECT_TRUE(Checked(&form, "chkRiki"));
  Click(&form, "chkCalc");
  EXPECT_FALSE(Checked(&form, "chkCalc"));
  EXPECT_FALSE(Checked(&form, "chkRiki"));
  Click(&form, "chkCalc");
  EXPECT_TRUE(Checked(&form, "chkCalc"));
  Click(&form, "chkKakin2");
  Click(&form, "chkUnten");
  EXPECT_FALSE(Checked(&form, "chkCalc"));
  EXPECT_TRUE(Checked(&form, "chkUnten"));
  EXPECT_TRUE(Checked(&form, "chkKakin2"));
  EXPECT_EQ(Text(&form, "cmbKeta"), "0");
  EXPECT_EQ(Text(&form, "txtMax"), "60");
  EXPECT_EQ(Text(&form, "txtMin"), "0");
  EXPECT_EQ(Text(&form, "cmbTan"), "<時:分>");
  EXPECT_TRUE(Checked(&form, "optGo"));
  Click(&form, "chkKakin");
  EXPECT_FALSE(Checked(&form, "chkKakin2"));
  EXPECT_FALSE(Checked(&form, "chkUnten"));
  // 計算式 wants 計算 ticked.
  Click(&form, "cmdCalc");
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"計算チェックボックスをチェックして下さい"});
  EXPECT_EQ(form.editor().TagsChanged, 0);
}

// 説明一覧: a tag chosen in the list is shown; hidden after the choice,
// the list comes back as it was; 閉じる unloads it.
TEST_F(TagEditorFormTest, TheTagListShowsTheChosenTag) {
  for (const char* name : {"A", "B", "C"}) plant_.AddTag(TagSpec{.name = name});
  TagEditorForm form({.session = session_, .seam = seam_});
  ASSERT_TRUE(form.Load());
  form.show();
  WhenShown("frmItiran", [&](QWidget* list) {
    EXPECT_EQ(list->windowTitle().toStdString(), "説明一覧");
    EXPECT_EQ(list->y(), 0);
    auto* grid = Control<QTableWidget>(list, "MSFlexGrid1");
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_TRUE(grid->isColumnHidden(2));
    EXPECT_TRUE(Control<QPushButton>(list, "cmd_Find")->isVisible());
    ClickCell(grid, RowOf(grid, "B"), 1);
    Click(list, "cmd_Find");
  });
  Click(&form, "Command5");
  EXPECT_EQ(Text(&form, "txtTagName"), "B");
  EXPECT_TRUE(session_.TagList.loaded);

  // Sorted by description and chosen by a double click; the list still
  // stands where it was left.
  WhenShown("frmItiran", [&](QWidget* list) {
    auto* grid = Control<QTableWidget>(list, "MSFlexGrid1");
    EXPECT_EQ(grid->currentRow(), RowOf(grid, "B"));
    Click(list, "Option2");
    const QRect cell = grid->visualItemRect(grid->item(RowOf(grid, "C"), 0));
    // A double click as the mouse makes it: the first press, then the
    // second.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  });
  Click(&form, "Command5");
  EXPECT_EQ(Text(&form, "txtTagName"), "C");
  EXPECT_FALSE(session_.TagList.sort_by_name);

  WhenShown("frmItiran", [&](QWidget* list) { Click(list, "cmdEnd"); });
  Click(&form, "Command5");
  EXPECT_EQ(Text(&form, "txtTagName"), "C");
  EXPECT_FALSE(session_.TagList.loaded);
  EXPECT_TRUE(seam_.texts().empty());
}

// A formula operand picked from the list goes into the box double-clicked
// and is stored with the tag.
TEST_F(TagEditorFormTest, AFormulaOperandFromTheTagList) {
  const int64_t a = plant_.AddTag(TagSpec{.name = "A"});
  const int64_t b = plant_.AddTag(TagSpec{.name = "B"});
  TagEditorForm form({.session = session_, .seam = seam_});
  ASSERT_TRUE(form.Load());
  form.show();
  Type(&form, "txtTagName", "SUM");
  Type(&form, "txtMax", "100");
  Type(&form, "txtMin", "0");
  Click(&form, "chkCalc");
  WhenShown("frmCalc", [&](QWidget* calc) {
    EXPECT_EQ(calc->windowTitle().toStdString(), "計算式");
    EXPECT_EQ(Text(calc, "txtCalc"), "A+B+C");
    WhenShown("frmItiran", [&](QWidget* list) {
      auto* grid = Control<QTableWidget>(list, "MSFlexGrid1");
      ClickCell(grid, RowOf(grid, "B"), 0);
      Click(list, "cmd_Find");
    });
    QTest::mouseDClick(Control<QLineEdit>(calc, "Memory(1)"), Qt::LeftButton);
    EXPECT_EQ(Text(calc, "Memory(1)"), "B");
    EXPECT_EQ(session_.CalcForm.operand_index, 1);
    EXPECT_EQ(session_.TagList.mode, 2);
    Type(calc, "Memory(0)", "A");
    Type(calc, "txtCalc", " A*2+B ");
    Click(calc, "cmdOK");
  });
  Click(&form, "cmdCalc");
  seam_.Answer(MsgResult::kYes);
  Click(&form, "cmdAdd");
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"データを追加します よろしいですか？"});
  EXPECT_EQ(form.editor().TagsChanged, 0);  // a calculated tag has no record
  auto rs = plant_.master().OpenRecordset("SELECT * FROM M_TAG WHERE TAG = 'SUM'",
                                          db::RecordsetType::kSnapshot);
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Field("P種別").AsInteger(), 5);
  EXPECT_EQ(rs->Field("A").AsInteger(), a);
  EXPECT_EQ(rs->Field("B").AsInteger(), b);
  EXPECT_EQ(rs->Field("C").AsInteger(), 0);
  EXPECT_EQ(rs->Field("CALC").AsText(), "A*2+B");
  // The formula dialog keeps its contents for the rest of the run.
  EXPECT_EQ(session_.CalcForm.Memory[1], "B");
}

// The keyboard's way out asks the rebuild question as 閉じる does.
TEST_F(TagEditorFormTest, EscapeIsClose) {
  plant_.AddTag(TagSpec{.name = "A"});
  TagEditorForm form({.session = session_, .seam = seam_});
  ASSERT_TRUE(form.Load());
  form.show();
  seam_.Answer(MsgResult::kYes);
  Click(&form, "cmdDel");
  EXPECT_EQ(form.editor().TagsChanged, 1);
  seam_.Answer(MsgResult::kNo);
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(seam_.texts().back(),
            "タグの追加・削除を実施した場合は再設定をする必要があります。ここで再設定しますか？");
  EXPECT_TRUE(seam_.done());
}

// Tab and Shift+Tab go through the query box as through every other box:
// no tab character goes into the query that 上書登録 stores, and the boxes
// and buttons after it are reached. The order runs down the left column,
// then down the right one, then along the buttons.
TEST_F(TagEditorFormTest, TabMovesThroughTheQueryBox) {
  plant_.AddTag(TagSpec{.name = "A"});
  TagEditorForm form({.session = session_, .seam = seam_});
  ASSERT_TRUE(form.Load());
  ASSERT_TRUE(test::ShowActive(&form));
  Click(&form, "chkDB");
  const std::vector<std::string> walk = test::TabWalk(Control<QWidget>(&form, "txtTagName"));
  EXPECT_EQ(walk, (std::vector<std::string>{
                      "txtTagName",  "txtComment", "cmbKeta",  "txtMax",   "txtMin",    "cmbDai",
                      "cmbTyu",      "cmbSyo",     "cmbTan",   "chkTotal", "chkAve",    "chkMax",
                      "chkMin",      "optTotal",   "optTe",    "chkPals",  "txtMaxCnt", "txtKanzan",
                      "chkCalc",     "cmdCalc",    "chkUnten", "chkKakin", "chkKakin2", "txtDtag",
                      "chkDB",       "txtQuery",   "chkMae",   "cmdAdd",   "cmdEdit",   "cmdDel",
                      "cmdAIMaxGet", "Command1",   "Command4", "Command3", "Command2",  "Command5",
                      "cmdEnd"}));
  EXPECT_EQ(test::TabWalk(Control<QWidget>(&form, "chkMae"), false).at(1), "txtQuery");
  EXPECT_EQ(Control<QPlainTextEdit>(&form, "txtQuery")->toPlainText().toStdString(), "");
}

// The heading editor opens the list for browsing: no 選択, a double click
// does nothing, 閉じる unloads it.
TEST_F(TagEditorFormTest, TheHeadingEditorBrowsesTheList) {
  plant_.AddTag(TagSpec{.name = "A"});
  HeadingEditorForm koumoku({.session = session_, .seam = seam_});
  ASSERT_TRUE(koumoku.Load());
  koumoku.show();
  WhenShown("frmItiran", [&](QWidget* list) {
    auto* grid = Control<QTableWidget>(list, "MSFlexGrid1");
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_FALSE(Control<QPushButton>(list, "cmd_Find")->isVisible());
    const QRect cell = grid->visualItemRect(grid->item(0, 0));
    // A double click as the mouse makes it: the first press, then the
    // second.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(list->isVisible());
    Click(list, "cmdEnd");
  });
  Click(&koumoku, "Command5");
  EXPECT_FALSE(session_.TagList.loaded);
  EXPECT_TRUE(seam_.texts().empty());
}

}  // namespace
}  // namespace velmori
