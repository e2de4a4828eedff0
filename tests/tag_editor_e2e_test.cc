// The tag editor as an engineer uses it on an installation: its 情報取得
// against a real OPC UA server, and a tag added while the collection
// engine has written the day's file, the file rebuilt on closing, and 集計
// then reading every tag from its own record.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/tags/raw_data.h"
#include "core/testing/plant_fixture.h"
#include "core/values/value_text.h"
#include "settings/forms/tag_editor_form.h"
#include "tests/opcua_test_server.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/scripted_messages.h"
#include "tools/standin_engine/day_files.h"
#include "tools/standin_engine/synthetic_signal.h"

namespace velmori {
namespace {

using test::Click;
using test::Control;
using test::TagSpec;
using test::WhenShown;

std::string Text(QWidget* form, const char* name) {
  if (auto* edit = Control<QLineEdit>(form, name)) return edit->text().toStdString();
  return Control<QComboBox>(form, name)->currentText().toStdString();
}

void Type(QWidget* form, const char* name, const std::string& text) {
  auto* edit = Control<QLineEdit>(form, name);
  ASSERT_NE(edit, nullptr) << name;
  edit->clear();
  edit->insert(QString::fromStdString(text));
}

class TagEditorE2eTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    plant_ = std::make_unique<test::PlantFixture>(VELMORI_BIN_DIR "/mkinstall", GetParam());
    TestApplication();
    session_.SetPaths(ReadSettingsPaths());
  }

  std::unique_ptr<test::PlantFixture> plant_;
  SettingsSession session_;
  ScriptedMessages seam_;
};

// 情報取得 fills the description, the limits and the unit from the server;
// an item the server lacks is told and its box keeps its text.
TEST_P(TagEditorE2eTest, InformationFromARealOpcUaServer) {
  test::OpcUaTestServer server;
  plant_->SetConfig("OPC", "ServerName", server.url());
  TagEditorForm form({.session = session_, .seam = seam_});
  ASSERT_TRUE(form.Load());
  form.show();
  EXPECT_EQ(form.editor().OpcServerName, server.url());

  Type(&form, "txtTagName", "FIC101");
  Click(&form, "cmdAIMaxGet");
  EXPECT_TRUE(seam_.texts().empty()) << seam_.texts().front();
  EXPECT_EQ(Text(&form, "txtComment"), "Boiler feed water");
  EXPECT_EQ(Text(&form, "txtMax"), "250.5");
  EXPECT_EQ(Text(&form, "txtMin"), "-12.25");
  EXPECT_EQ(Text(&form, "cmbTan"), "m3/h");

  Type(&form, "txtTagName", "TI202");
  Click(&form, "cmdAIMaxGet");
  EXPECT_EQ(Text(&form, "txtComment"), "冷却水 出口温度");
  EXPECT_EQ(Text(&form, "txtMax"), "100");
  EXPECT_EQ(Text(&form, "cmbTan"), "℃");

  // No unit item: the unit box keeps what it showed.
  Type(&form, "txtTagName", "PI303");
  Click(&form, "cmdAIMaxGet");
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"単位が取得できませんでした"});
  EXPECT_EQ(Text(&form, "txtComment"), "Steam header pressure");
  EXPECT_EQ(Text(&form, "txtMin"), "0.0001");
  EXPECT_EQ(Text(&form, "cmbTan"), "℃");

  // The fetched values are stored with the tag, the unit added to M_UNIT.
  Type(&form, "txtTagName", "FIC101");
  Click(&form, "cmdAIMaxGet");
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  Click(&form, "cmdAdd");
  auto rs = plant_->master().OpenRecordset(
      "SELECT T.TAG名称, T.最大値, U.名称 FROM M_TAG T, M_UNIT U WHERE U.単位NO = T.単位NO",
      db::RecordsetType::kSnapshot);
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Field("TAG名称").AsText(), "Boiler feed water");
  EXPECT_EQ(rs->Field("最大値").AsDouble(), 250.5);
  EXPECT_EQ(rs->Field("名称").AsText(), "m3/h");

  seam_.Clear();
  Type(&form, "txtTagName", "");
  Click(&form, "cmdAIMaxGet");
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"タグ名を入力して下さい"});
}

// The whole way: the engine has written the day up to 10:59 for A, C and
// E; the engineer adds B between them and a calculated tag whose first
// operand is picked from the tag list, closes with Yes to the rebuild, and
// 集計 aggregates the hour ending 11:00 with every tag at its new record.
TEST_P(TagEditorE2eTest, AddedTagsThenTheRebuildThenTheHourlyRun) {
  const DateTime now = MakeDateTime(2024, 1, 5, 11, 5, 0);
  SetNowForTest(now);
  std::map<std::string, int64_t> ids;
  ids["A"] = plant_->AddTag(TagSpec{.name = "A", .collection = 1, .min = 0, .max = 100});
  ids["C"] = plant_->AddTag(TagSpec{.name = "C", .collection = 2, .min = 0, .max = 100});
  ids["E"] = plant_->AddTag(TagSpec{.name = "E", .collection = 1, .min = -50, .max = 50});
  WriteSyntheticMinutes(plant_->folder(), LoadCollectedTags(plant_->master()),
                        MakeDateTime(2024, 1, 5, 0, 0, 0), MakeDateTime(2024, 1, 5, 10, 59, 0));
  // What 集計 must find for each: the hour's average or maximum, from the
  // minutes the engine wrote.
  std::map<std::string, double> expected;
  ForEachRawRecord(RawDataFilePath(plant_->folder(), now), [&](const RawRecordView& r) {
    const std::string name(r.NameField().substr(0, 1));
    double sum = 0, max = -1e300;
    int n = 0;
    for (int m = 600; m < 660; ++m) {
      if (r.Value(m) == kMissingValue) continue;
      sum += r.Value(m);
      max = std::max(max, r.Value(m));
      ++n;
    }
    expected[name] = name == "C" ? max : sum / n;
    return true;
  });
  ASSERT_EQ(expected.size(), 3u);

  {
    TagEditorForm form({.session = session_, .seam = seam_});
    ASSERT_TRUE(form.Load());
    form.show();
    Type(&form, "txtTagName", "B");
    Type(&form, "txtComment", "追加したタグ");
    Type(&form, "txtMax", "100");
    Type(&form, "txtMin", "0");
    Click(&form, "optHei");
    seam_.Answer(MsgResult::kYes);
    Click(&form, "cmdAdd");

    Type(&form, "txtTagName", "SUM");
    Click(&form, "chkCalc");
    Type(&form, "txtMax", "1000");
    Type(&form, "txtMin", "-1000");
    WhenShown("frmCalc", [&](QWidget* calc) {
      WhenShown("frmItiran", [&](QWidget* list) {
        auto* grid = Control<QTableWidget>(list, "MSFlexGrid1");
        for (int r = 0; r < grid->rowCount(); ++r) {
          if (grid->item(r, 0)->text() == "A") test::ClickCell(grid, r, 0);
        }
        Click(list, "cmd_Find");
      });
      QTest::mouseDClick(Control<QLineEdit>(calc, "Memory(0)"), Qt::LeftButton);
      Type(calc, "Memory(1)", "E");
      Type(calc, "txtCalc", "A+B");
      Click(calc, "cmdOK");
    });
    Click(&form, "cmdCalc");
    seam_.Answer(MsgResult::kYes);
    Click(&form, "cmdAdd");
    EXPECT_EQ(form.editor().TagsChanged, 1);

    seam_.Answer(MsgResult::kYes);
    Click(&form, "cmdEnd");
    EXPECT_FALSE(form.isVisible());
  }
  SetNowForTest(DateTime{-1});
  EXPECT_EQ(seam_.texts().back(), "再設定により1分ファイルを再作成しました。");
  EXPECT_TRUE(seam_.done());
  for (const char* name : {"B", "SUM"}) {
    auto rs = plant_->master().OpenRecordset("SELECT TAG_ID FROM M_TAG WHERE TAG = ?",
                                             db::RecordsetType::kSnapshot, {db::Value(name)});
    ASSERT_FALSE(rs->Eof()) << name;
    ids[name] = rs->Field("TAG_ID").AsInteger();
  }

  plant_->CloseDatabases();
  const std::string command =
      "VELMORI_NOW='2024/01/05 11:05:00' '" + plant_->Path("集計").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  plant_->ReopenDatabases();

  for (const char* name : {"A", "C", "E"}) {
    EXPECT_EQ(plant_->Cell("D_DDAT", ids[name], "2024/1/5", "DATA_11"),
              FormatValueText(expected[name], "0.0"))
        << name;
  }
  const std::optional<std::string> b = plant_->Cell("D_DDAT", ids["B"], "2024/1/5", "DATA_11");
  EXPECT_TRUE(!b || *b == "<null>" || b->empty()) << *b;
  const std::optional<std::string> sum = plant_->Cell("D_DDAT", ids["SUM"], "2024/1/5", "DATA_11");
  ASSERT_TRUE(sum.has_value());
  EXPECT_NEAR(std::stod(*sum), expected["A"] + expected["E"], 0.11) << *sum;
  EXPECT_EQ(plant_->TodaysLogText(), "");
}

// A client works on the server's databases, but the engine's day file lies
// on the server PC: adding a collected tag there asks nothing on closing,
// and the file beneath the client stays as it was.
TEST_P(TagEditorE2eTest, AClientIsNotOfferedTheRebuild) {
  const DateTime now = MakeDateTime(2024, 1, 5, 11, 5, 0);
  SetNowForTest(now);
  plant_->AddTag(TagSpec{.name = "A"});
  plant_->AddTag(TagSpec{.name = "C"});
  plant_->WriteRawDay(MakeDateTime(2024, 1, 5), {{"A", {{600, 1}}}, {"C", {{600, 3}}}});
  const std::string day_file = plant_->Read("LX_RawData/20240105.dat");
  plant_->SetConfig("SERVER", "FLG", "1");
  // A client of SQLite files names the server's master file.
  if (!plant_->on_server()) {
    plant_->SetConfig("DB", "Name", plant_->Path("LX_DataBase/Velmori.mdb").string());
  }
  session_.SetPaths(ReadSettingsPaths());
  ASSERT_TRUE(session_.ClientMode);
  {
    TagEditorForm form({.session = session_, .seam = seam_});
    ASSERT_TRUE(form.Load());
    form.show();
    Type(&form, "txtTagName", "B");
    Type(&form, "txtMax", "100");
    Type(&form, "txtMin", "0");
    seam_.Answer(MsgResult::kYes);
    Click(&form, "cmdAdd");
    EXPECT_EQ(form.editor().TagsChanged, 1);
    Click(&form, "cmdEnd");
    EXPECT_FALSE(form.isVisible());
  }
  SetNowForTest(DateTime{-1});
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"データを追加します よろしいですか？"});
  EXPECT_EQ(plant_->Read("LX_RawData/20240105.dat"), day_file);
  auto rs = plant_->master().OpenRecordset("SELECT TAG FROM M_TAG WHERE TAG = 'B'",
                                           db::RecordsetType::kSnapshot);
  EXPECT_FALSE(rs->Eof());
}

INSTANTIATE_TEST_SUITE_P(Engines, TagEditorE2eTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
