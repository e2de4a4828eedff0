/*
 * Tests the collection dialog on a temporary installation: that its controls bear the expected
 * names and cover every key, and that it shows the file's values, registers edited ones after a
 * Yes, asks before starting, tells that collection is stopped and hides on cmdEnd.
 */
#include "settings/forms/collection_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using test::Control;

class CollectionFormTest : public ::testing::Test {
 protected:
  QApplication& app_ = TestApplication();
  test::TempInstall install_;
  ScriptedMessages seam_;
  SettingsSession session_;
  // The session and seam are declared before the form, so they are built first and outlive it.
  CollectionForm form_{{.session = session_, .seam = seam_}};
};

TEST_F(CollectionFormTest, ControlsAsNamed) {
  EXPECT_EQ(form_.objectName(), "frmSyuSyu");
  for (const char* name : {"cmdSyuRun", "cmdSyuEnd", "cmdTouroku", "cmdEnd"}) {
    EXPECT_NE(Control<QPushButton>(&form_, name), nullptr) << name;
  }
  auto* minutes = Control<QComboBox>(&form_, "cmbMin");
  ASSERT_NE(minutes, nullptr);
  EXPECT_FALSE(minutes->isEditable());
  form_.show();
  // The item box stays hidden even once the form is shown.
  EXPECT_FALSE(Control<QLineEdit>(&form_, "txtDDEPoke")->isVisible());
  EXPECT_EQ(test::ControlsMissing(&form_, form_.ControlsOfKeys(), CollectionKeys()),
            std::vector<std::string>{});
}

TEST_F(CollectionFormTest, ShowsRegistersAndStartsAndStops) {
  // The file uses CRLF line ends, as the values read below must survive.
  install_.Write("VELMORI.ini", "[Nippou]\r\nMinute=05\r\n[RawData]\r\nDay=31\r\n");
  form_.Load();
  form_.show();
  auto* minutes = Control<QComboBox>(&form_, "cmbMin");
  auto* days = Control<QLineEdit>(&form_, "txtSaveDay");
  // The minute list offers 31 entries, and the file's 05 is the one shown.
  EXPECT_EQ(minutes->count(), 31);
  EXPECT_EQ(minutes->currentText().toStdString(), "05");
  EXPECT_EQ(days->text().toStdString(), "31");

  minutes->setCurrentIndex(minutes->findText("99"));
  days->clear();
  QTest::keyClicks(days, "400");
  seam_.Answer(MsgResult::kYes);
  // The edited values reach the file only through cmdTouroku with its question answered Yes.
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdTouroku"), Qt::LeftButton);
  EXPECT_EQ(ReadConfigValue("Nippou", "Minute"), "99");
  EXPECT_EQ(ReadConfigValue("RawData", "Day"), "400");

  // No engine in this installation.
  seam_.Answer(MsgResult::kNo);
  // Start asks and is answered No, so nothing is run; stop asks nothing and only tells that
  // collection is stopped.
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdSyuRun"), Qt::LeftButton);
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdSyuEnd"), Qt::LeftButton);
  EXPECT_TRUE(seam_.done());
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"登録します よろしいですか？",
                                                     "収集プログラムを実行します よろしいですか？",
                                                     "収集は停止しています。"}));
  // Neither collection button closes the form; cmdEnd alone hides it.
  EXPECT_TRUE(form_.isVisible());
  QTest::mouseClick(Control<QPushButton>(&form_, "cmdEnd"), Qt::LeftButton);
  EXPECT_FALSE(form_.isVisible());
}

}  // namespace
}  // namespace velmori
