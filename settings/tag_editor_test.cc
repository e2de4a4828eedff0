/*
 * Runs the tag editor's handlers against a plant fixture on each database engine, with
 * ScriptedMessages in place of the message boxes: answers are queued before a handler runs, and
 * the texts shown are compared afterwards. Each test fills the tag master itself, opens the
 * editor, then drives the buttons and checks the notices, the row count of M_TAG and TagsChanged.
 * SetUp skips an engine that is not available, and TearDown closes the record sets that Open
 * opened.
 */
#include "settings/tag_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "settings/kind_boxes.h"
#include "settings/tag_browse.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

using test::TagSpec;

class TagEditorTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
  }
  // Runs after every test, including those that never opened the editor.
  void TearDown() override { CloseTagEditor(editor_); }

  void Open() { OpenTagEditor(editor_, plant_.master(), calc_); }

  // Shows the tag named `name`, as a choice in the tag list does.
  void Show(const std::string& name) {
    auto rs = plant_.master().OpenRecordset("SELECT TAG_ID FROM M_TAG WHERE TAG = ?",
                                            db::RecordsetType::kSnapshot, {db::Value(name)});
    // A name that is not in M_TAG fails the test and returns before FindTagById runs.
    ASSERT_FALSE(rs->Eof()) << name;
    FindTagById(editor_.store, editor_.form, calc_, seam_, rs->Field("TAG_ID").AsText());
  }

  int64_t TagCount() {
    // Opens the table by name, so every row of M_TAG is counted.
    return plant_.master().OpenRecordset("M_TAG", db::RecordsetType::kSnapshot)->RecordCount();
  }

  // A form filled as for a plain new collected tag.
  void NewTag(const std::string& name) {
    // Cleared first so nothing from a previous case carries over. The limits are set to numbers so
    // that the checks turn on the name alone.
    ClearTagForm(editor_.form);
    editor_.form.tag_name = name;
    editor_.form.upper_limit = "100";
    editor_.form.lower_limit = "0";
  }

  test::PlantFixture plant_{test::EngineOrSqlite(GetParam())};
  TagEditor editor_;
  CalcFormState calc_;
  ScriptedMessages seam_;
};

TEST_P(TagEditorTest, OpeningAnEmptyTagMaster) {
  editor_.TagsChanged = 1;  // left from an earlier opening
  Open();
  EXPECT_EQ(editor_.TagsChanged, 0);
  EXPECT_EQ(editor_.OpcNodeName, "");
  // With no [OPC] ServerName in the fixture's configuration, this is the initial value that
  // ReadOpcServer falls back to.
  EXPECT_EQ(editor_.OpcServerName, "SV.OPCDAServer.1");
  const TagEditorState& f = editor_.form;
  // Five display formats are listed, and the first is selected.
  EXPECT_EQ(f.display_format.list,
            (std::vector<std::string>{"0", "0.0", "0.00", "0.000", "0.0000"}));
  EXPECT_EQ(f.display_format.text, "0");
  // The row for "no heading" is listed like any other.
  EXPECT_EQ(f.major_heading.list, std::vector<std::string>{""});
  EXPECT_EQ(f.unit.list, std::vector<std::string>{""});
  EXPECT_EQ(f.tag_id, "");
  EXPECT_TRUE(f.total_flag && f.average_flag && f.maximum_flag && f.minimum_flag);
  // An emptied form shows collection kind 0 set, not unset.
  EXPECT_EQ(f.collection_kind, 0);
  // Browsing an empty tag master does nothing.
  for (TagMove move : {TagMove::kFirst, TagMove::kLast, TagMove::kNext, TagMove::kPrevious}) {
    MoveTag(editor_, calc_, move);
  }
  EXPECT_EQ(editor_.form.tag_id, "");
  // A typed name deletes nothing: the question, then the tag store's notice.
  editor_.form.tag_name = "A";
  seam_.Answer(MsgResult::kYes);
  DeleteTagClicked(editor_, calc_, seam_);
  // Exactly two texts: the question, then the store's own notice; the flag stays clear because no
  // stored row matched.
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"データを削除します よろしいですか？",
                                                     "削除するデータがありません"}));
  EXPECT_EQ(editor_.TagsChanged, 0);
}

TEST_P(TagEditorTest, TheOpcServerFromTheConfiguration) {
  plant_.SetConfig("Node", "Name", "scada1");
  plant_.SetConfig("OPC", "ServerName", "opc.tcp://scada1:4841");
  plant_.AddTag(TagSpec{.name = "A"});
  Open();
  EXPECT_EQ(editor_.OpcNodeName, "scada1");
  EXPECT_EQ(editor_.OpcServerName, "opc.tcp://scada1:4841");
  EXPECT_EQ(editor_.form.tag_name, "A");  // the first tag shown
}

// The checks of 追加登録 and 上書登録, in their order. The question is
// answered No, so nothing is stored whatever the checks let through.
TEST_P(TagEditorTest, ChecksBeforeStoring) {
  constexpr char kMax[] = "最大値が正しくありません。";
  constexpr char kMin[] = "最小値が正しくありません。";
  constexpr char kPulse[] = "積算タグを登録する場合は収集種別を瞬時値に設定して下さい。";
  constexpr char kName[] = "タグ名を入れて下さい。";
  constexpr char kAsk[] = "<question>";
  // Only the first failing check of maximum, minimum and name is told: {"abc","abc",...,""} gets
  // the maximum notice alone. The pulse warning does not stop, so {"100","0",true,1,""} gets the
  // warning and then the name notice, while {"x","0",true,1,"P"} fails on the maximum before the
  // warning is reached. " 1.5E3 " and "-.5" pass as numbers.
  const struct {
    const char* max;
    const char* min;
    bool pulse;
    int16_t collection;
    const char* name;
    std::vector<std::string> told;
  } cases[] = {
      {"", "0", false, 0, "A", {kMax}},           {"1e", "0", false, 0, "A", {kMax}},
      {"abc", "abc", false, 0, "", {kMax}},       {"100", "abc", false, 0, "", {kMin}},
      {"100", "", false, 0, "A", {kMin}},         {" 1.5E3 ", "-.5", false, 0, "A", {kAsk}},
      {"100", "0", false, 0, "", {kName}},        {"100", "0", true, 4, "P", {kPulse, kAsk}},
      {"100", "0", true, 1, "", {kPulse, kName}}, {"100", "0", true, 0, "P", {kAsk}},
      {"x", "0", true, 1, "P", {kMax}},
  };
  plant_.AddTag(TagSpec{.name = "SHOWN"});
  Open();
  // Every case is run for both buttons against the same opened editor and its one stored tag.
  for (bool add : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(add ? "追加 " : "上書 ") + c.max + "|" + c.min + "|" + c.name);
      seam_.Clear();
      NewTag(c.name);
      editor_.form.upper_limit = c.max;
      editor_.form.lower_limit = c.min;
      editor_.form.pulse_counter = c.pulse;
      editor_.form.collection_kind = c.collection;
      // A case whose expected texts end with kAsk reaches the question, so a No is queued for it.
      // Any other case stops at a check and queues nothing.
      const bool asks = c.told.back() == kAsk;
      if (asks) seam_.Answer(MsgResult::kNo);
      if (add) {
        AddTagClicked(editor_, calc_, seam_);
      } else {
        EditTagClicked(editor_, calc_, seam_);
      }
      std::vector<std::string> told = c.told;
      if (asks) {
        told.back() =
            add ? "データを追加します よろしいですか？" : "データを上書登録します よろしいですか？";
      }
      EXPECT_EQ(seam_.texts(), told);
      for (const auto& box : seam_.asked()) {
        EXPECT_EQ(box.title, "確認");
        EXPECT_EQ(box.icon, MsgIcon::kNone);
      }
      // Neither a No nor a failed check stores anything or sets the flag.
      EXPECT_EQ(editor_.TagsChanged, 0);
      EXPECT_EQ(TagCount(), 1);
    }
  }
  // With Yes the counter is stored as it stands, 合計値 and all.
  NewTag("P");
  editor_.form.pulse_counter = true;
  editor_.form.pulse_maximum = "99999";
  editor_.form.conversion_factor = "1";
  // The counter with this collection kind gets the warning, then the question, which a single Yes
  // answers.
  editor_.form.collection_kind = 4;
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  AddTagClicked(editor_, calc_, seam_);
  EXPECT_EQ(TagCount(), 2);
  auto rs = plant_.master().OpenRecordset("SELECT * FROM M_TAG WHERE TAG = 'P'",
                                          db::RecordsetType::kSnapshot);
  // The warning did not stop the store: the row keeps collection kind 4.
  EXPECT_EQ(rs->Field("収集種別").AsInteger(), 4);
  EXPECT_EQ(rs->Field("P種別").AsInteger(), 1);
}

// Which stores and deletes set TagsChanged: those that add, remove or
// rename a record of the day's raw data file.
TEST_P(TagEditorTest, TagsChanged) {
  enum Button { kAdd, kEdit, kDelete };
  using Edit = std::function<void(TagEditorState&)>;
  // Leaves the form as it was shown or as NewTag filled it.
  const Edit nothing = [](TagEditorState&) {};
  const struct {
    const char* what;
    const char* shown;  // the tag shown before; "" for a new tag
    Edit edit;
    Button button;
    MsgResult answer;
    int16_t changed;
  } cases[] = {
      {"add a collected tag", "", nothing, kAdd, MsgResult::kYes, 1},
      {"add a collected tag, No", "", nothing, kAdd, MsgResult::kNo, 0},
      {"add a calculated tag", "", [](auto& f) { f.calculated = true; }, kAdd, MsgResult::kYes, 0},
      {"add a manual tag", "", [](auto& f) { f.collection_kind = 5; }, kAdd, MsgResult::kYes, 0},
      // The add's own rule looks at 計算 and 手入力 only.
      {"add an EXCEL write tag", "", [](auto& f) { f.excel_result = true; }, kAdd, MsgResult::kYes,
       1},
      {"add an ODBC tag", "", [](auto& f) { f.odbc = true; }, kAdd, MsgResult::kYes, 1},
      {"overwrite the description of a collected tag", "A", [](auto& f) { f.comment = "new"; },
       kEdit, MsgResult::kYes, 0},
      {"overwrite a collected tag as a counter", "A",
       [](auto& f) {
         ClickKindBox(f, KindBox::kPulseCounter);
         f.pulse_maximum = "99999";
         f.conversion_factor = "1";
         f.collection_kind = 0;
       },
       kEdit, MsgResult::kYes, 0},
      {"rename a collected tag", "A", [](auto& f) { f.tag_name = "A2"; }, kEdit, MsgResult::kYes,
       1},
      {"rename a collected tag, No", "A", [](auto& f) { f.tag_name = "A2"; }, kEdit, MsgResult::kNo,
       0},
      {"a collected tag made calculated", "A",
       [](auto& f) { ClickKindBox(f, KindBox::kCalculated); }, kEdit, MsgResult::kYes, 1},
      {"a collected tag made manual", "A", [](auto& f) { f.collection_kind = 5; }, kEdit,
       MsgResult::kYes, 1},
      {"a collected tag made EXCEL write", "A",
       [](auto& f) { ClickKindBox(f, KindBox::kExcelResult); }, kEdit, MsgResult::kYes, 1},
      {"a calculated tag made collected", "K",
       [](auto& f) { ClickKindBox(f, KindBox::kCalculated); }, kEdit, MsgResult::kYes, 1},
      {"a manual tag made collected", "M", [](auto& f) { f.collection_kind = 1; }, kEdit,
       MsgResult::kYes, 1},
      {"rename a calculated tag", "K", [](auto& f) { f.tag_name = "K2"; }, kEdit, MsgResult::kYes,
       0},
      {"rename a manual tag", "M", [](auto& f) { f.tag_name = "M2"; }, kEdit, MsgResult::kYes, 0},
      {"delete a collected tag", "A", nothing, kDelete, MsgResult::kYes, 1},
      {"delete a collected tag, No", "A", nothing, kDelete, MsgResult::kNo, 0},
      {"delete a calculated tag", "K", nothing, kDelete, MsgResult::kYes, 0},
      {"delete an EXCEL write tag", "X", nothing, kDelete, MsgResult::kYes, 0},
      // The stored row decides, not the boxes on screen.
      {"delete a collected tag shown with 計算 ticked", "A",
       [](auto& f) { ClickKindBox(f, KindBox::kCalculated); }, kDelete, MsgResult::kYes, 1},
      {"delete a calculated tag shown with 計算 cleared", "K",
       [](auto& f) { ClickKindBox(f, KindBox::kCalculated); }, kDelete, MsgResult::kYes, 0},
      {"delete a manual tag shown as collected", "M", [](auto& f) { f.collection_kind = 0; },
       kDelete, MsgResult::kYes, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plant_.master().Execute("DELETE FROM M_TAG");  // a fresh tag master for each case
    // Four tags, which the case texts call collected (A), calculated (K), manual (M) and EXCEL
    // write (X).
    plant_.AddTag(TagSpec{.name = "A"});
    plant_.AddTag(TagSpec{.name = "K", .kind = 5});
    plant_.AddTag(TagSpec{.name = "M", .collection = 5});
    plant_.AddTag(TagSpec{.name = "X", .kind = 7});
    // Reopening for each case clears TagsChanged and closes the earlier record sets, so every case
    // starts with the flag at 0 over the fresh rows.
    Open();
    seam_.Clear();
    // An empty `shown` means a new tag named NEW.
    if (*c.shown != '\0') {
      Show(c.shown);
    } else {
      NewTag("NEW");
    }
    c.edit(editor_.form);
    // One answer for the one question each button asks.
    seam_.Answer(c.answer);
    switch (c.button) {
      case kAdd: AddTagClicked(editor_, calc_, seam_); break;
      case kEdit: EditTagClicked(editor_, calc_, seam_); break;
      case kDelete: DeleteTagClicked(editor_, calc_, seam_); break;
    }
    // The question should be the only text. On a mismatch, the last text is printed to show what
    // else was told.
    EXPECT_EQ(seam_.texts().size(), 1u) << (seam_.texts().empty() ? "" : seam_.texts().back());
    EXPECT_EQ(editor_.TagsChanged, c.changed);
    // The bools count as 0 or 1: an add answered Yes expects 4+1-0=5 rows, a delete answered Yes
    // 4+0-1=3, and any No keeps 4.
    EXPECT_EQ(TagCount(), 4 + (c.button == kAdd && c.answer == MsgResult::kYes) -
                              (c.button == kDelete && c.answer == MsgResult::kYes));
  }
}

// A failed store after the Yes of 追加登録 still leaves the flag set.
TEST_P(TagEditorTest, AFailedAddStillSetsTheFlag) {
  Open();
  NewTag("P");
  editor_.form.pulse_counter = true;
  editor_.form.pulse_maximum = "";  // not a number: the store fails
  seam_.Answer(MsgResult::kYes);
  AddTagClicked(editor_, calc_, seam_);
  // The question, then the store's error notice.
  ASSERT_EQ(seam_.texts().size(), 2u);
  // rfind from position 0 returns 0 only when the text starts with the expected prefix.
  EXPECT_EQ(seam_.texts()[1].rfind("追加エラー ｴﾗｰ番号  13:", 0), 0u) << seam_.texts()[1];
  EXPECT_EQ(TagCount(), 0);
  EXPECT_EQ(editor_.TagsChanged, 1);
}

TEST_P(TagEditorTest, BrowsingWithoutWrap) {
  // Stored in the order C, A, B, yet A is shown first and Next runs B then C, so the browse set
  // follows the tag names, not the insertion order.
  for (const char* name : {"C", "A", "B"}) plant_.AddTag(TagSpec{.name = name});
  Open();
  EXPECT_EQ(editor_.form.tag_name, "A");
  const struct {
    TagMove move;
    const char* shown;
  } steps[] = {{TagMove::kNext, "B"},     {TagMove::kNext, "C"},     {TagMove::kNext, "C"},
               {TagMove::kPrevious, "B"}, {TagMove::kPrevious, "A"}, {TagMove::kPrevious, "A"},
               {TagMove::kLast, "C"},     {TagMove::kFirst, "A"}};
  for (const auto& step : steps) {
    // Typed before every move, so each step also proves that unstored input is replaced.
    editor_.form.comment = "typed, never stored";
    MoveTag(editor_, calc_, step.move);
    EXPECT_EQ(editor_.form.tag_name, step.shown);
    EXPECT_EQ(editor_.form.comment, step.shown);  // the fixture's description
  }
}

TEST_P(TagEditorTest, TheFormulaButtonNeedsTheCalcBox) {
  TagEditorState form;
  // A default form has 計算 unticked.
  EXPECT_FALSE(FormulaButtonClicked(form, seam_));
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"計算チェックボックスをチェックして下さい"});
  form.calculated = true;
  EXPECT_TRUE(FormulaButtonClicked(form, seam_));
  // The second click adds no text.
  EXPECT_EQ(seam_.texts().size(), 1u);
}

TEST_P(TagEditorTest, ClosingOffersTheRebuildAfterAChange) {
  constexpr char kAsk[] =
      "タグの追加・削除を実施した場合は再設定をする必要があります。ここで再設定しますか？";
  const struct {
    bool client;
    int16_t changed;
    MsgResult answer;
    bool completes;
    std::vector<std::string> told;
    bool rebuilt;
  } cases[] = {
      {false, 0, MsgResult::kYes, true, {}, false},
      {false, 1, MsgResult::kNo, true, {kAsk}, false},
      {false, 1, MsgResult::kYes, true, {kAsk, "再設定により1分ファイルを再作成しました。"}, true},
      // A failed rebuild has told its own failure.
      {false, 1, MsgResult::kYes, false, {kAsk}, true},
      // The engine's file is the server PC's: a client is not asked.
      {true, 1, MsgResult::kYes, true, {}, false},
  };
  for (const auto& c : cases) {
    ScriptedMessages seam;
    // An answer is queued only where the question is expected, keeping the script in step with
    // what CloseTagEditorClicked asks.
    if (c.changed == 1 && !c.client) seam.Answer(c.answer);
    TagEditor editor;
    editor.TagsChanged = c.changed;
    bool rebuilt = false;
    // Records that the rebuild ran and reports completion as the case says.
    CloseTagEditorClicked(editor, c.client, seam, [&] {
      rebuilt = true;
      return c.completes;
    });
    EXPECT_EQ(seam.texts(), c.told);
    EXPECT_EQ(rebuilt, c.rebuilt);
    EXPECT_TRUE(seam.done());
    // Two texts appear only after a completed rebuild, whose notice is an OK box titled 設定完了.
    if (c.told.size() == 2) {
      EXPECT_EQ(seam.asked()[1].title, "設定完了");
      EXPECT_EQ(seam.asked()[1].buttons, MsgButtons::kOk);
    }
    if (!c.told.empty()) {
      EXPECT_EQ(seam.asked()[0].buttons, MsgButtons::kYesNo);
    }
  }
}

// Every test runs once per engine in test::kBothEngines and is named by DbEngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, TagEditorTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
