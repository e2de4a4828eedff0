/*
 * Database-backed tests of the heading editor, run once for each engine in kBothEngines and
 * skipped where that engine is not available. Each test seeds a fresh plant fixture with Insert
 * and drives the editor functions on state_. Answers to questions are queued in ScriptedMessages
 * before each call. The tests then check the stored table through Stored and the state's entries,
 * highlight and current key.
 */
#include "settings/heading_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

using Rows = std::vector<std::pair<int64_t, std::string>>;

class HeadingEditorTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
  }
  db::Database& master() { return plant_.master(); }

  // The new row's key is read back as the largest key, which holds while keys only grow.
  int64_t Insert(HeadingKind kind, const std::string& name) {
    const HeadingTableInfo& info = HeadingTableOf(kind);
    master().Execute(std::string("INSERT INTO [") + info.table + "] ([名称]) VALUES (?)",
                     {db::Value(name)});
    auto rs = master().OpenRecordset(
        std::string("SELECT MAX([") + info.key_field + "]) AS k FROM [" + info.table + "]",
        db::RecordsetType::kSnapshot);
    return rs->Field("k").AsInteger();
  }

  // The table as stored, by key.
  Rows Stored(HeadingKind kind) {
    // Ordered by key and unfiltered, so the row that stands for none is included, shown as {1, ""}
    // in a fresh fixture.
    const HeadingTableInfo& info = HeadingTableOf(kind);
    auto rs = master().OpenRecordset(
        std::string("SELECT * FROM [") + info.table + "] ORDER BY [" + info.key_field + "]",
        db::RecordsetType::kSnapshot);
    Rows rows;
    for (; !rs->Eof(); rs->MoveNext()) {
      rows.emplace_back(rs->Field(info.key_field).AsInteger(), rs->Field("名称").AsText());
    }
    return rows;
  }

  void Open() { OpenHeadingEditor(state_, master()); }

  // Clicks the list entry that shows `name`.
  void Click(const std::string& name) {
    // Clicks the first matching entry; an absent name fails the test.
    for (size_t i = 0; i < state_.headings.size(); ++i) {
      if (state_.headings[i] == name) {
        ClickHeadingName(state_, static_cast<int>(i));
        return;
      }
    }
    FAIL() << "no entry " << name;
  }

  test::PlantFixture plant_{test::EngineOrSqlite(GetParam())};
  HeadingEditorState state_;
  ScriptedMessages seam_;
};

TEST_P(HeadingEditorTest, ListsByNameWithoutTheRowForNone) {
  // The row for "none" is never listed, whatever it is called.
  master().Execute("UPDATE [中項目情報] SET [名称] = ? WHERE [中項目NO] = 1", {db::Value("なし")});
  Insert(HeadingKind::kMajor, "電力");
  Insert(HeadingKind::kMajor, "ガス");
  Insert(HeadingKind::kMajor, "水道");
  Insert(HeadingKind::kMiddle, "受電");
  Insert(HeadingKind::kUnit, "kWh");

  Open();
  EXPECT_EQ(state_.kind, HeadingKind::kMajor);
  // Sorted by name, so the insertion order 電力, ガス, 水道 does not carry over.
  EXPECT_EQ(state_.headings, (std::vector<std::string>{"ガス", "水道", "電力"}));
  EXPECT_EQ(state_.heading_index, -1);
  EXPECT_FALSE(state_.CurrentKey);

  const struct {
    HeadingKind kind;
    std::vector<std::string> names;
  } kinds[] = {
      {HeadingKind::kMiddle, {"受電"}},
      {HeadingKind::kMinor, {}},
      {HeadingKind::kUnit, {"kWh"}},
      {HeadingKind::kMajor, {"ガス", "水道", "電力"}},
  };
  for (const auto& k : kinds) {
    ChooseHeadingKind(state_, master(), seam_, k.kind);
    EXPECT_EQ(state_.headings, k.names) << HeadingTableOf(k.kind).word;
  }
  // Switching kinds shows no notice and asks no question.
  EXPECT_TRUE(seam_.asked().empty());
}

TEST_P(HeadingEditorTest, NameLimitsPerKind) {
  // Forty kanji fill the 40-character major limit although each takes several bytes.
  const std::string kanji40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "項";
    return s;
  }();
  const struct {
    HeadingKind kind;
    std::string text;
    bool accepted;
  } cases[] = {
      {HeadingKind::kMajor, kanji40, true},
      {HeadingKind::kMajor, kanji40 + "A", false},
      {HeadingKind::kMajor, std::string(40, 'A'), true},
      {HeadingKind::kMajor, "", false},
      {HeadingKind::kMiddle, "１２３４５６７８９０１２", true},  // full width, one each
      {HeadingKind::kMiddle, "１２３４５６７８９０１２3", false},
      {HeadingKind::kMinor, "ｱｲｳｴｵｶｷｸｹｺｻｼ", true},  // half-width kana, one each
      {HeadingKind::kMinor, "ｱｲｳｴｵｶｷｸｹｺｻｼｽ", false},
      {HeadingKind::kUnit, "m3/h", true},
      {HeadingKind::kUnit, std::string(13, 'x'), false},
      {HeadingKind::kUnit, "", false},
      {HeadingKind::kUnit, "   ", true},  // blanks are text like any other
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(HeadingTableOf(c.kind).word) + " '" + c.text + "'");
    ChooseHeadingKind(state_, master(), seam_, c.kind);
    const size_t before = Stored(c.kind).size();
    seam_.Clear();
    state_.heading_text = c.text;
    // Only accepted texts reach the question, so only they need a queued answer.
    if (c.accepted) seam_.Answer(MsgResult::kYes);
    RegisterHeading(state_, master(), seam_);
    // Exactly one box either way: the question, or the invalid-text notice.
    ASSERT_EQ(seam_.asked().size(), 1u);
    if (c.accepted) {
      EXPECT_EQ(seam_.asked()[0].text, kHeadingAskRegister);
      EXPECT_EQ(seam_.asked()[0].buttons, MsgButtons::kYesNo);
      ASSERT_EQ(Stored(c.kind).size(), before + 1);
      EXPECT_EQ(Stored(c.kind).back().second, c.text);
    } else {
      EXPECT_EQ(seam_.asked()[0].text, "編集エリアの内容が正しくありません");
      EXPECT_EQ(seam_.asked()[0].buttons, MsgButtons::kOk);
      EXPECT_EQ(Stored(c.kind).size(), before);
    }
    EXPECT_EQ(seam_.asked()[0].title, "確認");
  }
}

TEST_P(HeadingEditorTest, RegisterAddsARowAndHighlightsTheLastEntry) {
  Insert(HeadingKind::kMajor, "電力");
  Open();

  // No: nothing stored.
  state_.heading_text = "ガス";
  seam_.Answer(MsgResult::kNo);
  RegisterHeading(state_, master(), seam_);
  // Two rows are stored: the row for none and 電力.
  EXPECT_EQ(Stored(HeadingKind::kMajor).size(), 2u);

  seam_.Answer(MsgResult::kYes);
  RegisterHeading(state_, master(), seam_);
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{kHeadingAskRegister, kHeadingAskRegister}));
  EXPECT_EQ(Stored(HeadingKind::kMajor).back().second, "ガス");
  // The last entry in name order is highlighted, not the new name; the
  // edit box keeps its text and there is no current row.
  EXPECT_EQ(state_.headings, (std::vector<std::string>{"ガス", "電力"}));
  // Index 1 is 電力, the last of the two entries in name order.
  EXPECT_EQ(state_.heading_index, 1);
  EXPECT_EQ(state_.heading_text, "ガス");
  EXPECT_FALSE(state_.CurrentKey);

  // A name the table holds already makes a second row.
  seam_.Answer(MsgResult::kYes);
  RegisterHeading(state_, master(), seam_);
  // Nothing checks for a duplicate, so ガス now has two rows.
  EXPECT_EQ(state_.headings, (std::vector<std::string>{"ガス", "ガス", "電力"}));
}

TEST_P(HeadingEditorTest, RenameNeedsAClickedRow) {
  const int64_t gas = Insert(HeadingKind::kMajor, "ガス");
  Open();

  // Right after a register nothing is current: a failure, nothing changed.
  state_.heading_text = "水道";
  seam_.Answer(MsgResult::kYes);
  RegisterHeading(state_, master(), seam_);
  seam_.Clear();
  state_.heading_text = "都市ガス";
  seam_.Answer(MsgResult::kYes);
  // The register cleared the current key, so the rename is asked and then fails.
  RenameHeading(state_, master(), seam_);
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[0], "修正されたデータを登録します よろしいですか？");
  EXPECT_EQ(seam_.texts()[1],
            "編集エリアの内容が正しくありません ｴﾗｰ番号  3021:No current record.");
  // The failed rename changed nothing; 水道 took the next key after ガス.
  EXPECT_EQ(Stored(HeadingKind::kMajor), (Rows{{1, ""}, {gas, "ガス"}, {gas + 1, "水道"}}));

  // After a click the row keeps its key and takes the new name.
  Click("ガス");
  EXPECT_EQ(state_.heading_text, "ガス");
  EXPECT_EQ(state_.CurrentKey, gas);
  state_.heading_text = "都市ガス";
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  RenameHeading(state_, master(), seam_);
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{kHeadingAskRename}));
  EXPECT_EQ(Stored(HeadingKind::kMajor), (Rows{{1, ""}, {gas, "都市ガス"}, {gas + 1, "水道"}}));
  EXPECT_FALSE(state_.CurrentKey);
  // The list has two entries after the rename, so the last is index 1.
  EXPECT_EQ(state_.heading_index, 1);

  // Another kind chosen: nothing current until a name of it is clicked.
  Click("水道");
  // Choosing a kind clears the key set by the click.
  ChooseHeadingKind(state_, master(), seam_, HeadingKind::kUnit);
  EXPECT_FALSE(state_.CurrentKey);
}

TEST_P(HeadingEditorTest, DeleteActsOnTheClickedRow) {
  const int64_t gas = Insert(HeadingKind::kUnit, "m3");
  const int64_t kwh = Insert(HeadingKind::kUnit, "kWh");
  const int64_t tag = plant_.AddTag({.name = "T1"});
  // A tag points at kWh to show that deleting the unit leaves the tag untouched.
  master().Execute("UPDATE M_TAG SET 単位NO = ? WHERE TAG_ID = ?",
                   {db::Value(kwh), db::Value(tag)});
  Open();
  ChooseHeadingKind(state_, master(), seam_, HeadingKind::kUnit);

  // An empty edit box: a notice, no question.
  DeleteHeading(state_, master(), seam_);
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"削除する項目を選択して下さい"}));

  // The clicked row goes, not the one named like the typed text; No first.
  Click("kWh");
  state_.heading_text = "m3";
  seam_.Clear();
  // Two answers are queued: No for the first delete, Yes for the second.
  seam_.Answer(MsgResult::kNo);
  seam_.Answer(MsgResult::kYes);
  DeleteHeading(state_, master(), seam_);
  // After the No, all three rows remain: the row for none, m3 and kWh.
  EXPECT_EQ(Stored(HeadingKind::kUnit).size(), 3u);
  DeleteHeading(state_, master(), seam_);
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"指定データを削除します よろしいですか？",
                                                     "指定データを削除します よろしいですか？"}));
  EXPECT_EQ(Stored(HeadingKind::kUnit), (Rows{{1, ""}, {gas, "m3"}}));
  EXPECT_EQ(state_.headings, (std::vector<std::string>{"m3"}));
  EXPECT_EQ(state_.heading_index, 0);
  // The edit box keeps the typed text; the highlight is the last entry, index 0.
  EXPECT_EQ(state_.heading_text, "m3");
  // The tag that used it keeps its key.
  auto rs = master().OpenRecordset("SELECT 単位NO FROM M_TAG", db::RecordsetType::kSnapshot);
  EXPECT_EQ(rs->Field("単位NO").AsInteger(), kwh);

  // Again without a click: nothing current, the failure notice.
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  // The delete reread the list and cleared the current key, so the question is followed by the
  // failure notice.
  DeleteHeading(state_, master(), seam_);
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[1], "削除するデータがありません ｴﾗｰ番号  3021:No current record.");
  EXPECT_EQ(Stored(HeadingKind::kUnit).size(), 2u);
}

TEST_P(HeadingEditorTest, NamesWithQuotesAreNames) {
  const struct {
    const char* name;
    const char* renamed;
  } names[] = {
      {"O'Neil", "O''Neil"},
      {"x' OR '1'='1", "'; DROP TABLE M_UNIT; --"},
      {"\"quoted\"", "[bracket]"},
  };
  Open();  // 大項目: names of up to 40 characters
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    seam_.Clear();
    state_.heading_text = n.name;
    seam_.Answer(MsgResult::kYes);
    RegisterHeading(state_, master(), seam_);
    Click(n.name);
    ASSERT_TRUE(state_.CurrentKey);
    state_.heading_text = n.renamed;
    seam_.Answer(MsgResult::kYes);
    RenameHeading(state_, master(), seam_);
    ASSERT_EQ(Stored(HeadingKind::kMajor).size(), 2u);
    EXPECT_EQ(Stored(HeadingKind::kMajor).back().second, n.renamed);
    Click(n.renamed);
    seam_.Answer(MsgResult::kYes);
    DeleteHeading(state_, master(), seam_);
    EXPECT_EQ(Stored(HeadingKind::kMajor), (Rows{{1, ""}}));
    // Register, rename and delete each ask one question and show no failure notice.
    EXPECT_EQ(seam_.texts().size(), 3u) << seam_.texts().back();
  }
  // The rename text that looks like SQL left the table in place.
  EXPECT_TRUE(master().TableExists("M_UNIT"));
}

TEST_P(HeadingEditorTest, ATableThatCannotBeReadIsANotice) {
  Insert(HeadingKind::kMajor, "電力");
  Open();
  // With the minor table gone, the next read of that kind throws.
  master().Execute("DROP TABLE [小項目情報]");
  ChooseHeadingKind(state_, master(), seam_, HeadingKind::kMinor);
  ASSERT_EQ(seam_.asked().size(), 1u);
  // rfind from position 0 checks that the notice starts with the read-failure text.
  EXPECT_EQ(seam_.asked()[0].text.rfind("登録リストを読み込めません ｴﾗｰ番号 ", 0), 0u)
      << seam_.asked()[0].text;
  EXPECT_EQ(state_.headings, (std::vector<std::string>{"電力"}));  // as it was
  EXPECT_FALSE(state_.CurrentKey);
}

INSTANTIATE_TEST_SUITE_P(Engines, HeadingEditorTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
