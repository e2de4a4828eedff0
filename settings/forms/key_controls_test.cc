#include "settings/forms/key_controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/qt/focus.h"

namespace velmori {
namespace {

using test::Control;

struct Sample {
  bool flag = false;
  bool western = false;
  std::string text;
  std::string shown_only;
  PickList list{NumberEntries(1, 3)};
  int32_t count = 0;
};

// Keys of the catalogue stand in for the sample's own.
using S = Sample;
// clang-format off
const KeyRow<S> kRows[] = {
    {.config = &keys::kWeatherField, .label = "flag", .field = &S::flag, .shown = Shown::kOnWhenOne,
     .control = {.kind = ControlKind::kCheckBox, .face = {"chkFlag", "旗", "tip"},
                 .grid = 0, .row = 1, .column = 0}},
    {.config = &keys::kModeYear, .label = "calendar", .field = &S::western, .shown = Shown::kOnWhenOne,
     .control = {.kind = ControlKind::kOptionPair, .face = {"optJp", "和暦", ""},
                 .second = {"optWest", "西暦", ""}, .second_is_on = true,
                 .grid = 0, .row = 0, .column = 1, .before = "暦表示"}},
    {.config = &keys::kTitleName, .label = "text", .field = &S::text, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtText", "", "box tip"},
                 .grid = 0, .row = 2, .column = 1, .before = "ﾀｲﾄﾙ", .after = "件"}},
    {.config = &keys::kFontName, .label = "label", .field = &S::shown_only, .shown = Shown::kText,
     .control = {.kind = ControlKind::kLabel, .face = {"lblShown"}}},
    {.config = &keys::kDayStartHour, .label = "list", .field = &S::list, .shown = Shown::kEntry,
     .control = {.kind = ControlKind::kList, .face = {"cmbList", "", ""}}},
    {.config = &keys::kSealBoxCount, .label = "count", .field = &S::count, .shown = Shown::kText},
};
// clang-format on

class KeyControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid_ = new QGridLayout;
    keys_.Place(0, &dialog_, grid_);
    // The rows the form places itself, made after the grid's.
    auto* strip = new QHBoxLayout;
    strip->addWidget(keys_.Make(keys::kDayStartHour, &dialog_));
    strip->addWidget(keys_.Make(keys::kFontName, &dialog_));
    auto* group = new QButtonGroup(&dialog_);
    for (int i = 0; i < 3; ++i) {
      auto* option = new QRadioButton(QString::number(i), &dialog_);
      option->setObjectName(QString("optCount(%1)").arg(i));
      group->addButton(option, i);
      strip->addWidget(option);
      if (i == 0) keys_.Bind(keys::kSealBoxCount, option);
    }
    auto* outer = new QVBoxLayout(&dialog_);
    outer->addLayout(strip);
    outer->addLayout(grid_);
  }

  QApplication& app_ = TestApplication();
  QDialog dialog_;
  QGridLayout* grid_ = nullptr;
  FormKeys<Sample> keys_{kRows};
};

TEST_F(KeyControlsTest, ControlsStandAsTheRowsSay) {
  auto* flag = Control<QCheckBox>(&dialog_, "chkFlag");
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->text().toStdString(), "旗");
  EXPECT_EQ(flag->toolTip().toStdString(), "tip");
  EXPECT_EQ(Control<QLineEdit>(&dialog_, "txtText")->toolTip().toStdString(), "box tip");
  // The pair side by side from its column, its heading before it; a box
  // between its two labels.
  const auto cell = [&](int row, int column) -> std::string {
    QLayoutItem* item = grid_->itemAtPosition(row, column);
    if (item == nullptr || item->widget() == nullptr) return "";
    if (auto* label = qobject_cast<QLabel*>(item->widget())) return label->text().toStdString();
    return item->widget()->objectName().toStdString();
  };
  EXPECT_EQ((std::vector<std::string>{cell(0, 0), cell(0, 1), cell(0, 2)}),
            (std::vector<std::string>{"暦表示", "optJp", "optWest"}));
  EXPECT_EQ((std::vector<std::string>{cell(2, 0), cell(2, 1), cell(2, 2)}),
            (std::vector<std::string>{"ﾀｲﾄﾙ", "txtText", "件"}));
  // The map names the pair by its option for true.
  const KeyControls map = keys_.Map();
  ASSERT_EQ(map.size(), std::size(kRows));
  EXPECT_EQ(map[1].control, Control<QWidget>(&dialog_, "optWest"));
}

// What is shown is read back unchanged; a label only shows.
TEST_F(KeyControlsTest, ShownStateReadsBack) {
  Sample shown;
  shown.flag = true;
  shown.western = true;
  shown.text = "表題";
  shown.shown_only = "MS ゴシック";
  shown.list.chosen = 2;
  shown.count = 2;
  keys_.Show(shown);
  EXPECT_TRUE(Control<QRadioButton>(&dialog_, "optWest")->isChecked());
  EXPECT_EQ(Control<QLabel>(&dialog_, "lblShown")->text().toStdString(), "MS ゴシック");
  EXPECT_EQ(Control<QComboBox>(&dialog_, "cmbList")->currentText().toStdString(), "3");

  Sample read;
  read.shown_only = "kept";
  keys_.Read(read);
  EXPECT_TRUE(read.flag);
  EXPECT_TRUE(read.western);
  EXPECT_EQ(read.text, "表題");
  EXPECT_EQ(read.shown_only, "kept");
  EXPECT_EQ(read.list.chosen, 2);
  EXPECT_EQ(read.count, 2);

  shown.western = false;
  keys_.Show(shown);
  EXPECT_TRUE(Control<QRadioButton>(&dialog_, "optJp")->isChecked());
  keys_.Read(read);
  EXPECT_FALSE(read.western);
}

// Before anything is shown no count option is chosen: the count stays.
TEST_F(KeyControlsTest, NoChosenOptionLeavesTheCount) {
  Sample read;
  read.count = 1;
  keys_.Read(read);
  EXPECT_EQ(read.count, 1);
}

// The tab key follows the layout, not the order the controls were made in:
// the strip above the grid, the grid row by row.
TEST_F(KeyControlsTest, TabFollowsTheLayout) {
  TabInLayoutOrder(dialog_.layout());
  keys_.Show(Sample{});  // an option of each group chosen
  ASSERT_TRUE(test::ShowActive(&dialog_));
  const std::vector<std::string> walk = test::TabWalk(Control<QWidget>(&dialog_, "cmbList"));
  EXPECT_EQ(walk,
            (std::vector<std::string>{"cmbList", "optCount(0)", "optJp", "chkFlag", "txtText"}));
}

}  // namespace
}  // namespace velmori
