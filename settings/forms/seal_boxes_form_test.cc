/*
 * Builds SealBoxesForm and CsvOutputForm against a temporary install and a scripted seam, and
 * checks them through their controls. The tests cover the count options and their texts, and the
 * order and visibility of the four boxes. They also check the byte limit of the captions, that the
 * boxes follow a count set through accessibility, and the texts of the CSV dialog. Ini text is
 * written through Utf8ToCp932, since the forms read CP932.
 */
#include "settings/forms/seal_boxes_form.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <string>

#include "core/config/config.h"
#include "platform/base/cp932.h"
#include "settings/forms/csv_output_form.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/qt/events.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using test::ClickOption;
using test::Control;
using test::TypeText;

class SealBoxesFormTest : public ::testing::Test {
 protected:
  // The application is made first, so every widget of a test has one.
  QApplication& app_ = TestApplication();
  test::TempInstall install_;
  SettingsSession session_;
  ScriptedMessages seam_;
};

TEST_F(SealBoxesFormTest, BoxOneStandsAtTheRightAndCaptionsHoldEightBytes) {
  // Count 2, with captions for box 1 and for box 3; box 3 is hidden at that count.
  install_.Write("VELMORI.ini", Utf8ToCp932("[Inkan]\r\nKosuu=2\r\nName1=担当\r\nName3=部長\r\n"));
  SealBoxesForm form({.session = session_, .seam = seam_});
  EXPECT_EQ(form.objectName(), "frmInkan");
  const char* counts[] = {"なし", "１", "２", "３", "４"};
  for (int i = 0; i <= 4; ++i) {
    auto* option = Control<QRadioButton>(&form, ("optInkan(" + std::to_string(i) + ")").c_str());
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->text().toStdString(), counts[i]);
  }
  EXPECT_EQ(Control<QCheckBox>(&form, "Check1")->text().toStdString(), "1ページ目のみ");
  EXPECT_EQ(test::ControlsMissing(&form, form.ControlsOfKeys(), SealBoxKeys()),
            std::vector<std::string>{});
  form.Load();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, test::kWindowWaitMs));
  // Kosuu=2 turns on the third option, optInkan(2).
  EXPECT_TRUE(Control<QRadioButton>(&form, "optInkan(2)")->isChecked());
  auto* box1 = Control<QWidget>(&form, "shpInkan(0)");
  auto* box2 = Control<QWidget>(&form, "shpInkan(1)");
  EXPECT_TRUE(box1->isVisible());
  EXPECT_TRUE(box2->isVisible());
  EXPECT_FALSE(Control<QWidget>(&form, "shpInkan(2)")->isVisible());
  // shpInkan(0) is box 1; it stands to the right of box 2, so its x is the larger.
  EXPECT_GT(box1->x(), box2->x());
  // A hidden box still holds its caption: Name3 is in txtName(2).
  EXPECT_EQ(Control<QLineEdit>(&form, "txtName(2)")->text().toStdString(), "部長");  // hidden

  auto* caption = Control<QLineEdit>(&form, "txtName(1)");
  EXPECT_EQ(caption->toolTip().toStdString(), "全角４文字以内");
  // Five full-width characters are typed and four are kept. Each takes two bytes in CP932, so 4 ×
  // 2 = 8 bytes is the limit.
  TypeText(caption, QString::fromUtf8("工場長代理"));
  EXPECT_EQ(caption->text().toStdString(), "工場長代");
  caption->clear();
  // Ten one-byte letters are cut to eight, the same eight-byte limit.
  QTest::keyClicks(caption, "ABCDEFGHIJ");
  EXPECT_EQ(caption->text().toStdString(), "ABCDEFGH");

  ClickOption(Control<QRadioButton>(&form, "optInkan(4)"));
  EXPECT_TRUE(Control<QWidget>(&form, "shpInkan(3)")->isVisible());
  ClickOption(Control<QRadioButton>(&form, "optInkan(0)"));
  // Count 0 hides every box, box 1 included.
  EXPECT_FALSE(box1->isVisible());
}

// An accessibility action (a screen reader's, an automation's) turns an
// option on without a click: the boxes follow the count all the same, as
// the registration does.
TEST_F(SealBoxesFormTest, TheBoxesFollowACountChosenByTheAccessibilityAction) {
  SealBoxesForm form({.session = session_, .seam = seam_});
  form.Load();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, test::kWindowWaitMs));
  // The toggle action changes an option without any mouse or key event. A failed ASSERT inside the
  // lambda only leaves the lambda.
  const auto choose = [&](const char* name) {
    QAccessibleInterface* face =
        QAccessible::queryAccessibleInterface(Control<QRadioButton>(&form, name));
    ASSERT_NE(face, nullptr);
    QAccessibleActionInterface* actions = face->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QString toggle = QAccessibleActionInterface::toggleAction();
    ASSERT_TRUE(actions->actionNames().contains(toggle)) << name;
    actions->doAction(toggle);
  };
  // One character per box, box 1 first: '1' if it is visible.
  const auto shown = [&] {
    std::string boxes;
    for (int i = 0; i < kMaxSealBoxes; ++i) {
      const auto* box = Control<QWidget>(&form, ("shpInkan(" + std::to_string(i) + ")").c_str());
      boxes += box->isVisible() ? '1' : '0';
    }
    return boxes;
  };
  // Nothing was written to the install, and all four boxes start hidden.
  EXPECT_EQ(shown(), "0000");
  choose("optInkan(3)");
  EXPECT_TRUE(Control<QRadioButton>(&form, "optInkan(3)")->isChecked());
  // Count 3 shows boxes 1 to 3, giving 1110.
  EXPECT_EQ(shown(), "1110");
  choose("optInkan(1)");
  EXPECT_EQ(shown(), "1000");

  // What 登録 writes is the count chosen through the action, Kosuu 1.
  seam_.Answer(MsgResult::kYes);
  test::Click(&form, "cmdTouroku");
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{kAskRegister});
  EXPECT_EQ(ReadConfigValue("Inkan", "Kosuu"), "1");
}

// The CSV dialog's name, title, option texts and tooltips, and a control for each of its keys.
TEST_F(SealBoxesFormTest, TheCsvDialogsControls) {
  CsvOutputForm form({.session = session_, .seam = seam_});
  EXPECT_EQ(form.objectName(), "frmCsvOut");
  EXPECT_EQ(form.windowTitle().toStdString(), "ファイル出力設定");
  EXPECT_EQ(Control<QRadioButton>(&form, "Option4")->text().toStdString(), "ファイル出力する");
  EXPECT_EQ(Control<QRadioButton>(&form, "Option3")->text().toStdString(), "ファイル出力しない");
  EXPECT_EQ(Control<QLineEdit>(&form, "txtCsvPath")->toolTip().toStdString(),
            "出力場所を指定します。");
  EXPECT_EQ(Control<QPushButton>(&form, "cmdTouroku")->toolTip().toStdString(),
            "上記内容を登録します。");
  EXPECT_EQ(test::ControlsMissing(&form, form.ControlsOfKeys(), CsvOutputKeys()),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace velmori
