#include "settings/layout_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"

namespace velmori {
namespace {

using Grid = std::array<LayoutGridRow, kLayoutRows>;

std::vector<std::string> Ids(const Grid& grid) {
  std::vector<std::string> ids;
  for (const LayoutGridRow& row : grid) ids.push_back(row.id);
  return ids;
}

Grid Numbered() {
  Grid grid;
  for (int i = 0; i < kLayoutRows; ++i) {
    const std::string n = std::to_string(i + 1);
    grid[i] = {"T" + n, "C" + n, n};
    MarkLayoutRow(grid[i]);
  }
  return grid;
}

// Row r's id as a row ends up: "" empty, else the number of the row it came from.
TEST(LayoutRowOperationTest, ClearInsertDelete) {
  struct Case {
    RowOperation op;
    int row;
    std::vector<std::string> ids;
  } cases[] = {
      {RowOperation::kClear,
       3,
       {"1", "2", "", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}},
      {RowOperation::kInsert,
       1,
       {"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}},
      {RowOperation::kInsert,
       15,
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", ""}},
      {RowOperation::kDelete,
       2,
       {"1", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", ""}},
      {RowOperation::kDelete,
       15,
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", ""}},
  };
  for (const Case& c : cases) {
    Grid grid = Numbered();
    ApplyRowOperation(grid, c.row, c.op);
    EXPECT_EQ(Ids(grid), c.ids);
    // Names move with their ids; the row acted on is white again.
    for (const LayoutGridRow& row : grid) {
      EXPECT_EQ(row.name, row.id.empty() ? "" : "T" + row.id);
    }
    EXPECT_EQ(grid[c.row - 1].name_back, kWhite);
    EXPECT_EQ(grid[c.row - 1].comment_back, kWhite);
  }
  // Other rows' colours are left alone.
  Grid grid = Numbered();
  ApplyRowOperation(grid, 5, RowOperation::kInsert);
  EXPECT_EQ(grid[6].name_back, kYellow);
}

class LayoutEditorTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
  }
  test::PlantFixture plant_{test::EngineOrSqlite(GetParam())};
};

TEST_P(LayoutEditorTest, ThePageAsStored) {
  db::Database& db = plant_.master();
  const int64_t a = plant_.AddTag(test::TagSpec{.name = "FI-101"});
  db.Execute("UPDATE M_TAG SET TAG名称 = '流量' WHERE TAG_ID = ?", {a});
  LayoutEditorState state;
  // No layout at all: every row empty, the title list only its empty entry.
  state.page = 4;
  ShowLayoutPage(state, db);
  EXPECT_EQ(state.titles, std::vector<std::string>{""});
  for (const LayoutGridRow& row : state.layout_rows) EXPECT_EQ(row.id, "");

  db.Execute("INSERT INTO 月報情報 (ページNO, 項目NO, TAG_ID) VALUES (4, 2, ?)", {a});
  db.Execute("INSERT INTO 月報情報 (ページNO, 項目NO, TAG_ID) VALUES (4, 3, 987654)");
  db.Execute(
      "INSERT INTO 月報ページタイトル (PAGE, Title) VALUES (5, '同じ'), (4, 'ボイラ'), "
      "(1, '同じ')");
  state.kind_index = 1;  // another kind keeps the page
  ShowLayoutPage(state, db);
  EXPECT_EQ(state.titles, (std::vector<std::string>{"", "同じ", "ボイラ", "同じ"}));
  EXPECT_EQ(state.title, "ボイラ");
  EXPECT_EQ(state.layout_rows[1].name, "FI-101");
  EXPECT_EQ(state.layout_rows[1].comment, "流量");
  EXPECT_EQ(state.layout_rows[1].id, std::to_string(a));
  // A tag gone from M_TAG: an empty row, and a page that still opens.
  EXPECT_EQ(state.layout_rows[2].id, "");
  const LayoutPage page = LayoutPageOf(state);
  EXPECT_EQ(page.page, 4);
  EXPECT_EQ(page.title, "ボイラ");
  EXPECT_EQ(page.tag_ids[1], std::to_string(a));
  EXPECT_EQ(page.tag_ids[2], "");

  // A page without a title shows the empty entry.
  state.page = 2;
  ShowLayoutPage(state, db);
  EXPECT_EQ(state.title, "");
  EXPECT_EQ(state.layout_rows[1].id, "");
}

// A title row without a page number is passed over: the page and its
// title are shown as if it were not there.
TEST_P(LayoutEditorTest, ATitleRowWithoutAPageIsPassedOver) {
  db::Database& db = plant_.master();
  db.Execute("INSERT INTO 日報ページタイトル (PAGE, Title) VALUES (NULL, '迷子'), (1, 'ボイラ')");
  LayoutEditorState state;
  ShowLayoutPage(state, db);
  EXPECT_EQ(state.titles, (std::vector<std::string>{"", "ボイラ"}));
  EXPECT_EQ(state.title, "ボイラ");
}

INSTANTIATE_TEST_SUITE_P(Engines, LayoutEditorTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
