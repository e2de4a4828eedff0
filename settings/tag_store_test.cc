/*
 * Runs AddTag and UpdateTag against the fixture's master database on each engine, then reads the
 * stored M_TAG row back field by field. Each mapping case fills a cleared form and adds it under a
 * unique name. Where the editor can show that row as stored, it also overwrites the row with its
 * own shown contents, proving the two directions agree. Further tests cover heading rows added by
 * name, operand names resolved to TAG_IDs, other kinds' fields surviving an overwrite, failures
 * that store no tag, and which row an add leaves current.
 */
#include "settings/tag_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/testing/layout_columns.h"
#include "core/testing/plant_fixture.h"
#include "settings/tag_browse.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

// Field names without regard to case, as the engines match them: a server
// gives them folded to lower case.
struct NoCase {
  // Compares character by character after lowering the case, so "TAG_ID" and "tag_id" reach the
  // same map entry whichever engine returned the column.
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) <
             std::tolower(static_cast<unsigned char>(y));
    });
  }
};
using Fields = std::map<std::string, db::Value, NoCase>;

}  // namespace
}  // namespace velmori

namespace velmori::db {
// Lets gtest print a mismatched value as Null or as quoted text, instead of as raw bytes.
void PrintTo(const Value& v, std::ostream* os) {
  *os << (v.IsNull() ? std::string("Null") : "'" + v.AsText() + "'");
}
}  // namespace velmori::db

namespace velmori {
namespace {

class TagStoreTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    // An engine whose server cannot be reached skips the test instead of failing it.
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
    Open();
  }
  void TearDown() override { CloseTagStore(store_); }

  // As the editor opens: the sets, the heading lists, the first tag shown.
  void Open() {
    // Closing first lets a test reopen after inserting rows directly, so the look-up sets and the
    // shown tag include those rows.
    CloseTagStore(store_);
    OpenTagStore(store_, plant_.master());
    form_.major_heading.list = HeadingLookupNames(store_, HeadingKind::kMajor);
    form_.middle_heading.list = HeadingLookupNames(store_, HeadingKind::kMiddle);
    form_.minor_heading.list = HeadingLookupNames(store_, HeadingKind::kMinor);
    form_.unit.list = HeadingLookupNames(store_, HeadingKind::kUnit);
    // Shows the first tag in TAG order; on an empty master this leaves form_.tag_id empty.
    ShowTag(store_, form_, calc_);
  }

  // A form filled as an engineer would for a plain new tag.
  void NewTag(const std::string& name) {
    // Starts from the editor's cleared state, so a case changes only the boxes it names.
    ClearTagForm(form_);
    form_.tag_name = name;
    form_.comment = name + "の説明";
    form_.upper_limit = "100";
    form_.lower_limit = "0";
  }

  // Returns an empty map when no row has that id, which the delete tests rely on; otherwise holds
  // every layout column of the row.
  Fields Row(int64_t id) {
    auto rs = plant_.master().OpenRecordset("SELECT * FROM M_TAG WHERE TAG_ID = ?",
                                            db::RecordsetType::kSnapshot, {db::Value(id)});
    Fields f;
    if (rs->Eof()) return f;
    for (const std::string& name : test::LayoutColumns("M_TAG")) f[name] = rs->Field(name);
    return f;
  }
  int64_t IdOf(const std::string& tag) {
    auto rs = plant_.master().OpenRecordset("SELECT TAG_ID FROM M_TAG WHERE TAG = ?",
                                            db::RecordsetType::kSnapshot, {db::Value(tag)});
    // 0 stands for no tag of that name.
    return rs->Eof() ? 0 : rs->Field("TAG_ID").AsInteger();
  }
  int64_t TagCount() {
    return plant_.master().OpenRecordset("M_TAG", db::RecordsetType::kSnapshot)->RecordCount();
  }
  // Gives the lowest key among the rows of that name, or 0 when there is none.
  int64_t HeadingKey(const char* table, const char* key, const std::string& name) {
    auto rs = plant_.master().OpenRecordset(
        std::string("SELECT * FROM [") + table + "] WHERE [名称] = ? ORDER BY [" + key + "]",
        db::RecordsetType::kSnapshot, {db::Value(name)});
    return rs->Eof() ? 0 : rs->Field(key).AsInteger();
  }
  int64_t HeadingRows(const char* table) {
    return plant_.master().OpenRecordset(table, db::RecordsetType::kSnapshot)->RecordCount();
  }

  test::PlantFixture plant_{test::EngineOrSqlite(GetParam())};
  TagStore store_;
  TagEditorState form_;
  CalcFormState calc_;
  ScriptedMessages seam_;
};

// Every kind as the boxes set it, and what M_TAG holds after 追加登録.
TEST_P(TagStoreTest, AddMapsTheBoxesToTheRow) {
  // A default Value is Null: expected for fields the case's kind never writes into a new row.
  const db::Value null;
  const struct {
    const char* name;
    std::function<void(TagEditorState&, CalcFormState&)> fill;
    Fields expected;
    // False where showing the row cannot reproduce it, so storing the shown form back would change
    // the row; the round trip is then skipped.
    bool shown_as_stored = true;
  } cases[] = {
      {"normal",
       [](auto&, auto&) {},
       {{"P種別", 0},
        {"ExFlg", 0},
        {"CellName", ""},
        {"パルスMAX", null},
        {"CALC", null},
        {"A", null},
        {"QueryTEXT", null},
        {"収集種別", 0},
        {"種別", 0},
        {"有効桁", "0"}}},
      {"pulse",
       [](auto& f, auto&) {
         // The texts are parsed as numbers: "65535" is stored as 65535.0 and "0.25" as 0.25.
         f.pulse_counter = true;
         f.pulse_maximum = "65535";
         f.conversion_factor = "0.25";
       },
       {{"P種別", 1}, {"パルスMAX", 65535.0}, {"換算係数", 0.25}}},
      {"power factor lead", [](auto& f, auto&) { f.power_factor = true; }, {{"P種別", 2}}},
      {"power factor lag",
       [](auto& f, auto&) {
         f.power_factor = true;
         // The power-factor option's code is stored directly as P種別, so 3 here and 4 below.
         f.power_factor_kind = 3;
       },
       {{"P種別", 3}}},
      {"power factor absolute",
       [](auto& f, auto&) {
         f.power_factor = true;
         f.power_factor_kind = 4;
       },
       {{"P種別", 4}}},
      {"power factor without option: P種別 not written",
       [](auto& f, auto&) {
         f.power_factor = true;
         // TagKindOnScreen then returns nothing and P種別 is not written, staying Null in the new
         // row.
         f.power_factor_kind.reset();
       },
       {{"P種別", null}},
       false},  // a row without a kind is shown as a normal tag
      {"calculated, formula dialog as it starts",
       [](auto& f, auto&) { f.calculated = true; },
       {{"P種別", 5},
        {"CALC", "A+B+C"},
        {"A", 0},
        {"B", 0},
        {"C", 0},
        {"D", 0},
        {"E", 0},
        {"F", 0}}},
      {"run time forces the format",
       [](auto& f, auto&) {
         // The run-time branch overwrites the format written earlier, so "0.00" is stored as "0".
         f.run_time = true;
         f.display_format.text = "0.00";
       },
       {{"P種別", 6}, {"有効桁", "0"}}},
      {"EXCEL write",
       [](auto& f, auto&) {
         // The switch writes the cell and ExFlg 0; with no read link, the cell survives because
         // excel_result is set.
         f.excel_result = true;
         f.excel_cell = "Cell_K1";
       },
       {{"P種別", 7}, {"CellName", "Cell_K1"}, {"ExFlg", 0}}},
      {"ODBC",
       [](auto& f, auto&) {
         f.odbc = true;
         f.odbc_query = "SELECT v AS LXDATA FROM t WHERE n = 'x'";
       },
       {{"P種別", 8}, {"QueryTEXT", "SELECT v AS LXDATA FROM t WHERE n = 'x'"}}},
      {"hour before", [](auto& f, auto&) { f.hour_before = true; }, {{"P種別", 9}}},
      {"pulse wins over calculated",
       [](auto& f, auto&) {
         // Pulse is tested first in TagKindOnScreen, so only the pulse fields are written and CALC
         // stays Null.
         f.pulse_counter = f.calculated = true;
         f.pulse_maximum = "10";
         f.conversion_factor = "1";
       },
       {{"P種別", 1}, {"CALC", null}}},
      {"calculated wins over run time",
       [](auto& f, auto&) {
         f.calculated = f.run_time = true;
         // The run-time branch never runs, so the chosen format "0.0" is stored unchanged.
         f.display_format.text = "0.0";
       },
       {{"P種別", 5}, {"有効桁", "0.0"}}},
      // The EXCEL write box still keeps the cell name from being emptied.
      {"run time wins over EXCEL write",
       [](auto& f, auto&) {
         // Run time wins, so the cell is never written; the checked EXCEL write box skips the
         // emptying, leaving CellName Null.
         f.run_time = f.excel_result = true;
         f.excel_cell = "X";
       },
       {{"P種別", 6}, {"CellName", null}, {"ExFlg", 0}},
       false},
      {"EXCEL write wins over ODBC and hour before",
       [](auto& f, auto&) { f.excel_result = f.odbc = f.hour_before = true; },
       {{"P種別", 7}, {"QueryTEXT", null}}},
      {"ODBC wins over hour before",
       [](auto& f, auto&) { f.odbc = f.hour_before = true; },
       {{"P種別", 8}}},
      {"EXCEL read alone",
       [](auto& f, auto&) {
         // The kind stays normal (0); the read link after the switch writes the cell and ExFlg 1.
         f.excel_read_link = true;
         f.excel_cell = "Cell_R";
       },
       {{"P種別", 0}, {"ExFlg", 1}, {"CellName", "Cell_R"}}},
      {"EXCEL read with another kind",
       [](auto& f, auto&) {
         f.excel_read_link = f.hour_before = true;
         f.excel_cell = "Cell_R";
       },
       {{"P種別", 9}, {"ExFlg", 1}, {"CellName", "Cell_R"}}},
      {"EXCEL write and read",
       [](auto& f, auto&) {
         // The switch writes ExFlg 0, then the read link overwrites it with 1; the cell comes from
         // both paths.
         f.excel_result = f.excel_read_link = true;
         f.excel_cell = "Cell_W";
       },
       {{"P種別", 7}, {"ExFlg", 1}, {"CellName", "Cell_W"}},
       false},  // shown as an EXCEL write tag only, as the editor lets it be
      {"no EXCEL box: no cell name",
       [](auto& f, auto&) { f.excel_cell = "left over"; },
       {{"ExFlg", 0}, {"CellName", ""}}},
      {"options, flags and limits",
       [](auto& f, auto&) {
         // Code 4 for both groups: collection kind 4 and rollup kind 4, stored as given.
         f.collection_kind = 4;
         f.rollup_kind = 4;
         f.total_flag = false;
         f.minimum_flag = false;
         // Blanks around the number still parse, giving 1500.5.
         f.upper_limit = " 1500.5 ";
         f.lower_limit = "-20";
         f.display_format.text = "0.000";
       },
       {{"収集種別", 4},
        {"種別", 4},
        {"TOTAL_FLG", 0},
        {"AVE_FLG", 1},
        {"MAX_FLG", 1},
        {"MIN_FLG", 0},
        {"最大値", 1500.5},
        {"最小値", -20.0},
        {"有効桁", "0.000"}}},
      {"manual input", [](auto& f, auto&) { f.collection_kind = 5; }, {{"収集種別", 5}}},
      {"no option selected: codes not written",
       [](auto& f, auto&) {
         // Neither group field is written, so both stay Null in the new row.
         f.collection_kind.reset();
         f.rollup_kind.reset();
       },
       {{"収集種別", null}, {"種別", null}}},
  };
  // Numbers the cases, so each one adds its own tag T1, T2 and so on.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "T" + std::to_string(++n);
    NewTag(name);
    // A fresh formula state per case, holding its starting formula "A+B+C" with every operand
    // empty.
    CalcFormState calc;
    c.fill(form_, calc);
    seam_.Clear();
    // ASSERT stops this case at once: without a stored row, the checks below have nothing to read.
    ASSERT_TRUE(AddTag(store_, form_, calc, seam_));
    EXPECT_TRUE(seam_.asked().empty());
    const Fields row = Row(IdOf(name));
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.at("TAG"), db::Value(name));
    EXPECT_EQ(row.at("TAG名称"), db::Value(name + "の説明"));
    // Every case leaves the heading boxes empty, and an empty text stores key 1 for each table.
    for (const char* key : {"大項目NO", "中項目NO", "小項目NO", "単位NO"}) {
      EXPECT_EQ(row.at(key), db::Value(1)) << key;
    }
    for (const auto& [field, value] : c.expected) {
      EXPECT_EQ(row.at(field), value) << field << " holds '" << row.at(field).AsText() << "'";
    }
    // Showing the row and storing it again over itself changes nothing:
    // the two directions of the mapping agree.
    EXPECT_EQ(form_.tag_id, std::to_string(IdOf(name)));
    if (!c.shown_as_stored) continue;
    // Overwrites with the contents ShowTag put back into form_ after the add; the row must come
    // out identical.
    ASSERT_TRUE(UpdateTag(store_, form_, calc, seam_));
    EXPECT_EQ(Row(IdOf(name)), row);
  }
}

TEST_P(TagStoreTest, HeadingsByLiteralNameAddedWhenNew) {
  // Inserted before Open, so the major heading's look-up set already holds 電力 and no row is added
  // for it.
  plant_.master().Execute("INSERT INTO [大項目情報] ([名称]) VALUES (?)", {db::Value("電力")});
  Open();
  const int64_t power = HeadingKey("大項目情報", "大項目NO", "電力");

  NewTag("T1");
  form_.major_heading.text = "電力";
  // Names are matched as values, so the apostrophe needs no escaping and is stored as typed.
  form_.middle_heading.text = "O'Brien's";  // an apostrophe is part of the name
  form_.minor_heading.text = " 受電 ";      // blanks are kept
  // An empty text is never looked up and gives key 1.
  form_.unit.text = "";                     // no unit
  ASSERT_TRUE(AddTag(store_, form_, calc_, seam_));
  const int64_t obrien = HeadingKey("中項目情報", "中項目NO", "O'Brien's");
  const int64_t received = HeadingKey("小項目情報", "小項目NO", " 受電 ");
  // Rows added by the store get keys above 1, which tells them apart from the key an empty text
  // gives.
  ASSERT_GT(obrien, 1);
  ASSERT_GT(received, 1);
  Fields row = Row(IdOf("T1"));
  EXPECT_EQ(row.at("大項目NO"), db::Value(power));
  EXPECT_EQ(row.at("中項目NO"), db::Value(obrien));
  EXPECT_EQ(row.at("小項目NO"), db::Value(received));
  EXPECT_EQ(row.at("単位NO"), db::Value(1));
  // Shown by name.
  EXPECT_EQ(form_.middle_heading.text, "O'Brien's");
  EXPECT_EQ(form_.minor_heading.text, " 受電 ");

  // A second tag with the same texts reuses the rows added for the first.
  NewTag("T2");
  form_.middle_heading.text = "O'Brien's";
  form_.minor_heading.text = " 受電 ";
  ASSERT_TRUE(AddTag(store_, form_, calc_, seam_));
  row = Row(IdOf("T2"));
  EXPECT_EQ(row.at("中項目NO"), db::Value(obrien));
  EXPECT_EQ(row.at("小項目NO"), db::Value(received));
  // Still two rows each: the one the table started with and the one added for T1; T2 found it by
  // name.
  EXPECT_EQ(HeadingRows("中項目情報"), 2);
  EXPECT_EQ(HeadingRows("小項目情報"), 2);
  EXPECT_TRUE(seam_.asked().empty());
}

TEST_P(TagStoreTest, OperandsResolvedToTagIds) {
  const int64_t flow = plant_.AddTag({.name = "FLOW"});
  const int64_t quote = plant_.AddTag({.name = "O'HARA"});
  const int64_t later = plant_.AddTag({.name = "DUP"});
  // FindFirst on the set in TAG order meets the first DUP, so its TAG_ID, kept as later, is
  // expected in E.
  plant_.AddTag({.name = "DUP"});  // a second tag of that name: the first in TAG order counts
  Open();
  NewTag("CALC1");
  form_.calculated = true;
  // The name with blanks is trimmed before the look-up; the empty name gives 0 without one; NOSUCH
  // and the last text name no tag and give 0.
  calc_.Memory = {"FLOW", "  O'HARA  ", "", "NOSUCH", "DUP", "' OR 1=1 --"};
  // The formula is stored trimmed, as "(A+B)*E".
  calc_.formula = "  (A+B)*E  ";
  ASSERT_TRUE(AddTag(store_, form_, calc_, seam_));
  const Fields row = Row(IdOf("CALC1"));
  EXPECT_EQ(row.at("A"), db::Value(flow));
  EXPECT_EQ(row.at("B"), db::Value(quote));
  EXPECT_EQ(row.at("C"), db::Value(0));
  EXPECT_EQ(row.at("D"), db::Value(0));
  EXPECT_EQ(row.at("E"), db::Value(later));
  EXPECT_EQ(row.at("F"), db::Value(0));
  EXPECT_EQ(row.at("CALC"), db::Value("(A+B)*E"));
  // Shown back by name; an operand that names no tag shows empty.
  EXPECT_EQ(calc_.Memory, (std::array<std::string, 6>{"FLOW", "O'HARA", "", "", "DUP", ""}));
  EXPECT_EQ(calc_.formula, "(A+B)*E");
}

TEST_P(TagStoreTest, OverwriteKeepsTheFieldsOfOtherKinds) {
  const struct {
    const char* name;
    std::function<void(TagEditorState&, CalcFormState&)> fill;
    std::vector<std::string> kept;
  } cases[] = {
      {"pulse",
       [](auto& f, auto&) {
         f.pulse_counter = true;
         f.pulse_maximum = "9999";
         f.conversion_factor = "2";
       },
       {"パルスMAX", "換算係数"}},
      {"calculated",
       [](auto& f, auto& c) {
         f.calculated = true;
         c.Memory[0] = "BASE";
         c.formula = "A*2";
       },
       {"A", "B", "C", "D", "E", "F", "CALC"}},
      {"ODBC",
       [](auto& f, auto&) {
         f.odbc = true;
         f.odbc_query = "SELECT 1 AS LXDATA";
       },
       {"QueryTEXT"}},
  };
  // Gives operand A a tag to resolve to, so A holds a real TAG_ID, not Null, before the overwrite.
  plant_.AddTag({.name = "BASE"});
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewTag(c.name);
    CalcFormState calc;
    c.fill(form_, calc);
    ASSERT_TRUE(AddTag(store_, form_, calc, seam_));
    const Fields before = Row(IdOf(c.name));
    // Turned into a normal tag on screen and stored over itself.
    form_.pulse_counter = form_.calculated = form_.odbc = false;
    ASSERT_TRUE(UpdateTag(store_, form_, calc, seam_));
    const Fields after = Row(IdOf(c.name));
    EXPECT_EQ(after.at("P種別"), db::Value(0));
    for (const std::string& field : c.kept) {
      // A value must exist first, or two Nulls would compare equal without proving anything was
      // kept.
      EXPECT_FALSE(before.at(field).IsNull()) << field;
      EXPECT_EQ(after.at(field), before.at(field)) << field;
    }
  }
  EXPECT_TRUE(seam_.asked().empty());
}

TEST_P(TagStoreTest, AFailureStoresNothingOfTheTag) {
  NewTag("P1");
  form_.pulse_counter = true;
  // The empty text is no number, so writing the pulse maximum throws while the new row is pending.
  form_.pulse_maximum = "";
  // Headings are written before the pulse fields, and HeadingKeyFor updates its table at once, so
  // the heading row stays after the failure.
  form_.major_heading.text = "新しい見出し";  // stored before the failure, and kept
  EXPECT_FALSE(AddTag(store_, form_, calc_, seam_));
  EXPECT_EQ(seam_.texts(),
            (std::vector<std::string>{"追加エラー ｴﾗｰ番号  13:Type mismatch: '' is no number"}));
  EXPECT_EQ(seam_.asked()[0].title, "確認");
  // The pending tag row was cancelled, so M_TAG stays empty.
  EXPECT_EQ(TagCount(), 0);
  EXPECT_GT(HeadingKey("大項目情報", "大項目NO", "新しい見出し"), 1);
  // The editor keeps what the engineer typed.
  EXPECT_EQ(form_.tag_name, "P1");
  EXPECT_TRUE(form_.pulse_counter);

  // Nothing is current in an empty master: an overwrite fails the same way.
  seam_.Clear();
  form_.pulse_maximum = "100";
  // With no tag, the set has no current row to edit, so UpdateTag reports a failure instead of
  // storing.
  EXPECT_FALSE(UpdateTag(store_, form_, calc_, seam_));
  ASSERT_EQ(seam_.texts().size(), 1u);
  // rfind from position 0 checks only that the message starts with this prefix; the rest is the
  // database's wording.
  EXPECT_EQ(seam_.texts()[0].rfind("登録エラー ｴﾗｰ番号  3021:", 0), 0u) << seam_.texts()[0];
  EXPECT_EQ(TagCount(), 0);

  // A limit that is no number.
  seam_.Clear();
  // A comma is not accepted in a number, so the upper limit fails to parse.
  form_.upper_limit = "1,5";
  EXPECT_FALSE(AddTag(store_, form_, calc_, seam_));
  EXPECT_EQ(seam_.texts(),
            (std::vector<std::string>{"追加エラー ｴﾗｰ番号  13:Type mismatch: '1,5' is no number"}));
  EXPECT_EQ(TagCount(), 0);
}

// The tag just added is the one an overwrite or a delete that follows acts
// on, never the tag shown before it.
TEST_P(TagStoreTest, AddThenOverwriteActsOnTheNewTag) {
  const int64_t shown = plant_.AddTag({.name = "A_SHOWN"});
  Open();
  // Open showed the only tag, so the form starts on it.
  ASSERT_EQ(form_.tag_id, std::to_string(shown));
  const Fields shown_before = Row(shown);

  // The shown tag's screen edited into a new tag and added.
  form_.tag_name = "Z_NEW";
  form_.comment = "新しいタグ";
  // After the add, the new row is current and shown, so tag_id now holds its id.
  ASSERT_TRUE(AddTag(store_, form_, calc_, seam_));
  const int64_t added = IdOf("Z_NEW");
  ASSERT_NE(added, 0);
  EXPECT_EQ(form_.tag_id, std::to_string(added));

  form_.comment = "上書きした説明";
  ASSERT_TRUE(UpdateTag(store_, form_, calc_, seam_));
  EXPECT_EQ(Row(added).at("TAG名称"), db::Value("上書きした説明"));
  // The overwrite reached only the added tag; the tag shown before is unchanged.
  EXPECT_EQ(Row(shown), shown_before);

  // So does a delete.
  DeleteTag(store_, form_, calc_, seam_);
  EXPECT_TRUE(Row(added).empty());
  EXPECT_EQ(Row(shown), shown_before);
  // The delete moves the form back to the first remaining tag.
  EXPECT_EQ(form_.tag_id, std::to_string(shown));  // the first tag shown again
  EXPECT_TRUE(seam_.asked().empty());
}

TEST_P(TagStoreTest, FirstTagOfAnEmptyMasterCanBeDeletedAtOnce) {
  // An empty master shows no tag after Open.
  ASSERT_EQ(form_.tag_id, "");
  NewTag("ONLY");
  ASSERT_TRUE(AddTag(store_, form_, calc_, seam_));
  EXPECT_EQ(form_.tag_id, std::to_string(IdOf("ONLY")));
  DeleteTag(store_, form_, calc_, seam_);
  EXPECT_EQ(TagCount(), 0);
  // No tag remains, so the form is cleared instead of showing one.
  EXPECT_EQ(form_.tag_id, "");  // cleared: none left
  EXPECT_EQ(form_.tag_name, "");
  EXPECT_TRUE(seam_.asked().empty());
}

// Runs each test once for every engine in kBothEngines, named by DbEngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, TagStoreTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
