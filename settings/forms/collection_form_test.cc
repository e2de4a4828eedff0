#include "settings/forms/collection_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "core/config.h"
#include "testsupport/qt/application.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/qt/controls.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using test::Control;

class CollectionFormTest : public ::testing::Test {
 protected:
  QApplication& app_ = TestApplication();
  test::TempInstall install_;
  ScriptedMessages seam_;
  CollectionForm form_{seam_};
};

TEST_F(CollectionFormTest, ControlsAsNamed) {
  EXPECT_EQ(form_.objectName(), "frmSyuSyu");
  EXPECT_EQ(form_.windowTitle().toStdString(), "収集設定");
  const struct {
    const char* name;
    const char* caption;
    const char* tip;
  } buttons[] = {
      {"cmdSyuRun", "収集開始", "収集処理を開始します。"},
      {"cmdSyuEnd", "収集終了", "収集処理を停止します。"},
      {"cmdTouroku", "登  録", "上記設定を登録します。"},
      {"cmdEnd", "閉じる", "画面を閉じます。"},
  };
  for (const auto& b : buttons) {
    auto* button = Control<QPushButton>(&form_, b.name);
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_EQ(button->text().toStdString(), b.caption);
    EXPECT_EQ(button->toolTip().toStdString(), b.tip);
  }
  auto* minutes = Control<QComboBox>(&form_, "cmbMin");
  EXPECT_FALSE(minutes->isEditable());
  EXPECT_EQ(minutes->toolTip().toStdString(), "毎時間の集計ﾀｲﾐﾝｸﾞを指定します。");
  EXPECT_EQ(Control<QLineEdit>(&form_, "txtSaveDay")->toolTip().toStdString(),
            "生データの保存期間を指定します。");
  form_.show();
  EXPECT_FALSE(Control<QLineEdit>(&form_, "txtDDEPoke")->isVisible());
  std::vector<std::string> labels;
  for (QLabel* label : form_.findChildren<QLabel*>()) labels.push_back(label->text().toStdString());
  EXPECT_EQ(labels, (std::vector<std::string>{"集計ﾀｲﾐﾝｸﾞ", "分", "保存期間", "日"}));
  EXPECT_EQ(test::ControlsMissing(&form_, CollectionKeys()), std::vector<std::string>{});
}

TEST_F(CollectionFormTest, ShowsRegistersAndStartsAndStops) {
  install_.Write("VELMORI.ini", "[Nippou]\r\nMinute=05\r\n[RawData]\r\nDay=31\r\n");
  form_.Load();
  form_.show();
  auto* minutes = Control<QComboBox>(&form_, "cmbMin");
  auto* days = Control<QLineEdit>(&form_, "txtSaveDay");
  EXPECT_EQ(minutes->count(), 31);
  EXPECT_EQ(minutes->currentText().toStdString(), "05");
  EXPECT_EQ(days->text().toStdString(), "31");

  minutes->setCurrentIndex(minutes->findText("99"));
  days->clear();
  QTest::keyClicks(days, "400");
  seam_.Answer(MsgResult::kYes);
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdTouroku"), Qt::LeftButton);
  EXPECT_EQ(ReadConfigValue("Nippou", "Minute"), "99");
  EXPECT_EQ(ReadConfigValue("RawData", "Day"), "400");

  // No engine in this installation.
  seam_.Answer(MsgResult::kNo);
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdSyuRun"), Qt::LeftButton);
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdSyuEnd"), Qt::LeftButton);
  EXPECT_TRUE(seam_.done());
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"登録します よろしいですか？",
                                                     "収集プログラムを実行します よろしいですか？",
                                                     "収集は停止しています。"}));
  EXPECT_TRUE(form_.isVisible());
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdEnd"), Qt::LeftButton);
  EXPECT_FALSE(form_.isVisible());
}

}  // namespace
}  // namespace velmori
