#include "settings/tag_browse.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

// The kind boxes in one word, for tables: P R C U K k D M for chkPals,
// chkRiki, chkCalc, chkUnten, chkKakin, chkKakin2, chkDB, chkMae.
std::string Boxes(const TagEditorState& f) {
  std::string s;
  if (f.pulse_counter) s += 'P';
  if (f.power_factor) s += 'R';
  if (f.calculated) s += 'C';
  if (f.run_time) s += 'U';
  if (f.excel_result) s += 'K';
  if (f.excel_read_link) s += 'k';
  if (f.odbc) s += 'D';
  if (f.hour_before) s += 'M';
  return s;
}

class TagBrowseTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseTagStore(store_); }

  void Open() {
    CloseTagStore(store_);
    OpenTagStore(store_, plant_.master());
    form_.major_heading.list = HeadingLookupNames(store_, HeadingKind::kMajor);
    form_.middle_heading.list = HeadingLookupNames(store_, HeadingKind::kMiddle);
    form_.minor_heading.list = HeadingLookupNames(store_, HeadingKind::kMinor);
    form_.unit.list = HeadingLookupNames(store_, HeadingKind::kUnit);
  }

  // A row as another tool may have stored it: every field given.
  int64_t Store(const std::string& name, int kind, int ex_flg, const std::string& cell,
                const std::vector<int64_t>& operands = {}) {
    int64_t id = plant_.AddTag({.name = name,
                                .kind = static_cast<int16_t>(kind),
                                .factor = 0.5,
                                .pulse_max = 4095,
                                .formula = "A-B",
                                .operands = operands});
    plant_.master().Execute(
        "UPDATE M_TAG SET ExFlg = ?, CellName = ?, QueryTEXT = ? WHERE TAG_ID = ?",
        {db::Value(ex_flg), db::Value(cell), db::Value("SELECT 2 AS LXDATA"), db::Value(id)});
    return id;
  }

  // Every kind box ticked and every companion filled, as a tag of another
  // kind may have left the editor.
  void Dirty() {
    form_.pulse_counter = form_.power_factor = form_.calculated = form_.run_time = true;
    form_.excel_result = form_.excel_read_link = form_.odbc = form_.hour_before = true;
    form_.pulse_maximum = "1";
    form_.conversion_factor = "2";
    form_.odbc_query = "old";
    form_.excel_cell = "old";
  }

  test::PlantFixture plant_;
  TagStore store_;
  TagEditorState form_;
  CalcFormState calc_;
  ScriptedMessages seam_;
};

TEST_F(TagBrowseTest, ShowsEveryKindExactlyAsStored) {
  const int64_t base = plant_.AddTag({.name = "BASE"});
  const struct {
    int kind;
    int ex_flg;
    const char* boxes;
    const char* max_cnt;
    const char* kanzan;
    const char* query;
    const char* dtag;
    int power_factor;  // the option selected, where the kind sets it
  } cases[] = {
      {0, 0, "", "", "", "", "", 2},
      {1, 0, "P", "4095", "0.5", "", "", 2},
      {2, 0, "R", "", "", "", "", 2},
      {3, 0, "R", "", "", "", "", 3},
      {4, 0, "R", "", "", "", "", 4},
      {5, 0, "C", "", "", "", "", 4},
      {6, 0, "U", "", "", "", "", 4},
      {7, 0, "K", "", "", "", "CELL", 4},
      {8, 0, "D", "", "", "SELECT 2 AS LXDATA", "", 4},
      {9, 0, "M", "", "", "", "", 4},
      // The EXCEL read link with any kind but 7; 7 keeps its own box.
      {0, 1, "k", "", "", "", "CELL", 4},
      {1, 1, "Pk", "4095", "0.5", "", "CELL", 4},
      {9, 1, "kM", "", "", "", "CELL", 4},
      {7, 1, "K", "", "", "", "CELL", 4},
      // A code no kind has: no kind box.
      {12, 0, "", "", "", "", "", 4},
  };
  int n = 0;
  for (const auto& c : cases) {
    ++n;
    const std::string name = std::string(n < 10 ? "K0" : "K") + std::to_string(n);
    Store(name, c.kind, c.ex_flg, "CELL", {base});
  }
  Open();
  store_.TagBrowseSet->MoveFirst();  // BASE
  for (const auto& c : cases) {
    SCOPED_TRACE("P種別 " + std::to_string(c.kind) + " ExFlg " + std::to_string(c.ex_flg));
    store_.TagBrowseSet->MoveNext();
    Dirty();
    ShowTag(store_, form_, calc_);
    EXPECT_EQ(Boxes(form_), c.boxes);
    EXPECT_EQ(form_.pulse_maximum, c.max_cnt);
    EXPECT_EQ(form_.conversion_factor, c.kanzan);
    EXPECT_EQ(form_.odbc_query, c.query);
    EXPECT_EQ(form_.excel_cell, c.dtag);
    EXPECT_EQ(form_.power_factor_kind, c.power_factor);
  }
}

TEST_F(TagBrowseTest, ShowsTheStoredValuesAndNames) {
  plant_.master().Execute("INSERT INTO [M_UNIT] ([名称]) VALUES (?)", {db::Value("kWh")});
  plant_.master().Execute("INSERT INTO [大項目情報] ([名称]) VALUES (?)", {db::Value("")});
  const int64_t a = plant_.AddTag({.name = "A1"});
  const int64_t b = plant_.AddTag({.name = "B1"});
  const int64_t run = plant_.AddTag({.name = "RUN",
                                     .kind = 6,
                                     .collection = 4,
                                     .rollup = 4,
                                     .pattern = "0",
                                     .min = 0,
                                     .max = 60,
                                     .total = false,
                                     .min_flag = false});
  const int64_t calc =
      plant_.AddTag({.name = "SUM", .kind = 5, .formula = "A+B", .operands = {a, b, 999}});
  plant_.master().Execute(
      "UPDATE M_TAG SET 単位NO = 2, 大項目NO = 2, 中項目NO = 77 WHERE TAG_ID = ?",
      {db::Value(run)});
  // The operand tag B1 deleted since.
  plant_.master().Execute("DELETE FROM M_TAG WHERE TAG_ID = ?", {db::Value(b)});
  Open();

  FindTagById(store_, form_, calc_, seam_, std::to_string(run));
  EXPECT_EQ(form_.tag_id, std::to_string(run));
  EXPECT_EQ(form_.tag_name, "RUN");
  EXPECT_EQ(form_.comment, "RUN");
  EXPECT_EQ(form_.display_format.text, "0");
  EXPECT_EQ(form_.upper_limit, "60");
  EXPECT_EQ(form_.lower_limit, "0");
  EXPECT_EQ(form_.unit.text, "kWh");
  // A heading whose name is empty, or whose row is gone: the first entry.
  EXPECT_EQ(form_.major_heading.text, form_.major_heading.list.front());
  EXPECT_EQ(form_.middle_heading.text, form_.middle_heading.list.front());
  EXPECT_FALSE(form_.total_flag);
  EXPECT_TRUE(form_.average_flag);
  EXPECT_TRUE(form_.maximum_flag);
  EXPECT_FALSE(form_.minimum_flag);
  EXPECT_EQ(form_.collection_kind, 4);
  EXPECT_EQ(form_.rollup_kind, 4);
  EXPECT_EQ(Boxes(form_), "U");

  // The formula dialog by name; the deleted operand and the number no
  // tag has show empty.
  FindTagById(store_, form_, calc_, seam_, std::to_string(calc));
  EXPECT_EQ(calc_.Memory, (std::array<std::string, 6>{"A1", "", "", "", "", ""}));
  EXPECT_EQ(calc_.formula, "A+B");
  // Another kind leaves the formula dialog as it is.
  FindTagById(store_, form_, calc_, seam_, std::to_string(a));
  EXPECT_EQ(calc_.formula, "A+B");
  EXPECT_TRUE(seam_.asked().empty());
}

TEST_F(TagBrowseTest, ClearIsANewTag) {
  form_.major_heading.list = {"", "電力"};
  form_.major_heading.text = "電力";
  Dirty();
  form_.tag_id = "5";
  form_.collection_kind = 3;
  form_.rollup_kind = 2;
  form_.power_factor_kind = 4;
  form_.total_flag = false;
  ClearTagForm(form_);
  EXPECT_EQ(form_.tag_id, "");
  EXPECT_EQ(form_.display_format.text, "0");
  EXPECT_EQ(form_.major_heading.text, "");
  EXPECT_EQ(Boxes(form_), "");
  EXPECT_TRUE(form_.total_flag && form_.average_flag && form_.maximum_flag && form_.minimum_flag);
  EXPECT_EQ(form_.collection_kind, 0);
  EXPECT_EQ(form_.rollup_kind, 0);
  EXPECT_EQ(form_.power_factor_kind, 2);
  EXPECT_EQ(form_.pulse_maximum, "");
  EXPECT_EQ(form_.excel_cell, "");
}

TEST_F(TagBrowseTest, DeleteAndFindNotices) {
  Open();
  const struct {
    const char* what;
    std::function<void()> act;
    const char* notice;
  } empty_master[] = {
      {"delete", [&] { DeleteTag(store_, form_, calc_, seam_); }, "削除するデータがありません"},
      {"find", [&] { FindTagById(store_, form_, calc_, seam_, "1"); },
       "検索するデータがありません"},
  };
  for (const auto& c : empty_master) {
    SCOPED_TRACE(c.what);
    seam_.Clear();
    c.act();
    EXPECT_EQ(seam_.texts(), (std::vector<std::string>{c.notice}));
    EXPECT_EQ(seam_.asked()[0].title, "確認");
  }

  const int64_t first = plant_.AddTag({.name = "A"});
  const int64_t second = plant_.AddTag({.name = "B"});
  Open();
  FindTagById(store_, form_, calc_, seam_, std::to_string(second));
  ASSERT_EQ(form_.tag_name, "B");

  // Numbers of no tag: a notice, the editor as it was, and the tag shown
  // stays the one an overwrite acts on.
  for (const std::string id : {"999", "", "x", "2.5", "1 OR 1=1"}) {
    SCOPED_TRACE(id);
    seam_.Clear();
    FindTagById(store_, form_, calc_, seam_, id);
    EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"指定したタグ名は見つかりませんでした"}));
    form_.tag_id = id;
    DeleteTag(store_, form_, calc_, seam_);
    EXPECT_EQ(seam_.texts().back(), "削除するデータが見つかりません");
    EXPECT_EQ(form_.tag_name, "B");
    EXPECT_EQ(store_.TagBrowseSet->Field("TAG").AsText(), "B");
  }
  EXPECT_EQ(store_.TagBrowseSet->RecordCount(), 2);

  // Deleting shows the first tag; the last one leaves the editor cleared.
  form_.tag_id = std::to_string(second);
  seam_.Clear();
  DeleteTag(store_, form_, calc_, seam_);
  EXPECT_EQ(form_.tag_id, std::to_string(first));
  DeleteTag(store_, form_, calc_, seam_);
  EXPECT_EQ(form_.tag_id, "");
  EXPECT_EQ(form_.tag_name, "");
  EXPECT_TRUE(seam_.asked().empty());
  EXPECT_EQ(plant_.master().OpenRecordset("M_TAG", db::RecordsetType::kSnapshot)->RecordCount(), 0);
}

// A delete that finds nothing tells so after its work, never from inside
// the runner that keeps the window painted.
TEST_F(TagBrowseTest, DeleteNoticesComeAfterTheWork) {
  int runs = 0;
  size_t told_inside = 0;
  const BusyRunner busy = [&](const std::function<void()>& work) {
    ++runs;
    const size_t before = seam_.asked().size();
    work();
    told_inside += seam_.asked().size() - before;
  };
  Open();
  DeleteTag(store_, form_, calc_, seam_, busy);
  plant_.AddTag({.name = "A"});
  Open();
  form_.tag_id = "999";
  DeleteTag(store_, form_, calc_, seam_, busy);
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"削除するデータがありません",
                                                     "削除するデータが見つかりません"}));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(told_inside, 0u);
}

}  // namespace
}  // namespace velmori
