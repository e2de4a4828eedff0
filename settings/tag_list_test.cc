#include "settings/tag_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

using test::TagSpec;

class TagListTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
  }
  int64_t Tag(const std::string& name, const std::string& comment) {
    const int64_t id = plant_.AddTag(TagSpec{.name = name});
    plant_.master().Execute("UPDATE M_TAG SET TAG名称 = ? WHERE TAG_ID = ?",
                            {comment.empty() ? db::Value() : db::Value(comment), db::Value(id)});
    return id;
  }

  std::vector<std::string> Column(int col) {
    std::vector<std::string> cells;
    for (int r = 0; r <= static_cast<int>(list_.rows.size()); ++r) {
      cells.push_back(CellText(list_, r, col));
    }
    return cells;
  }

  test::PlantFixture plant_{test::EngineOrSqlite(GetParam())};
  TagListState list_;
  ScriptedMessages seam_;
};

// A fresh load of an empty tag master shows neither tags nor headings,
// and 選択 asks for a click in the words of each mode.
TEST_P(TagListTest, AnEmptyTagMaster) {
  LoadTagList(list_, plant_.master());
  EXPECT_TRUE(list_.loaded);
  EXPECT_TRUE(list_.sort_by_name);
  EXPECT_FALSE(list_.headings);
  EXPECT_TRUE(list_.rows.empty());
  for (int16_t mode : {kTagListForEditor, kTagListForLayout, kTagListForFormula}) {
    list_.mode = mode;
    EXPECT_EQ(ChooseTagInList(list_, seam_), std::nullopt);
  }
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"検索するタグ名のセルをクリックして下さい",
                                                     "設定するタグ名のセルをクリックして下さい",
                                                     "選択するタグ名のセルをクリックして下さい"}));
  for (const auto& box : seam_.asked()) EXPECT_EQ(box.title, "確認");
}

TEST_P(TagListTest, BothOrdersAndTheHiddenNumber) {
  const int64_t b = Tag("B", "あ");
  const int64_t a = Tag("A", "い");
  const int64_t c = Tag("C", "あ");
  const int64_t d = Tag("D", "");
  LoadTagList(list_, plant_.master());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"タグ名", "A", "B", "C", "D"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"タグ説明", "い", "あ", "あ", ""}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"", std::to_string(a), std::to_string(b),
                                                 std::to_string(c), std::to_string(d)}));
  // The fill leaves the hidden number of the last row current: 選択 at once
  // takes the last tag.
  EXPECT_EQ(list_.row, 4);
  EXPECT_EQ(list_.col, 2);
  EXPECT_EQ(ChooseTagInList(list_, seam_), (TagListRow{"D", "", std::to_string(d)}));

  Disp2(list_, plant_.master());
  // A description without value sorts first; equal ones keep the
  // database's order.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"タグ説明", "", "あ", "あ", "い"}));
  EXPECT_EQ(Column(0)[1], "D");
  EXPECT_EQ(Column(0)[4], "A");
}

TEST_P(TagListTest, ChoosingByTheCellClicked) {
  Tag("A", "");
  const int64_t b = Tag("B", "説明");
  LoadTagList(list_, plant_.master());
  // The description cell of a tag without one: the notice; its name cell
  // works.
  ClickTagListCell(list_, 1, 1);
  list_.mode = kTagListForFormula;
  EXPECT_EQ(ChooseTagInList(list_, seam_), std::nullopt);
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"選択するタグ名のセルをクリックして下さい"});
  ClickTagListCell(list_, 1, 0);
  EXPECT_EQ(ChooseTagInList(list_, seam_)->TAG, "A");
  EXPECT_EQ(list_.col, 0);
  ClickTagListCell(list_, 2, 1);
  list_.mode = kTagListForEditor;
  EXPECT_EQ(ChooseTagInList(list_, seam_)->TAG_ID, std::to_string(b));
  EXPECT_EQ(list_.col, 2);
  EXPECT_EQ(seam_.texts().size(), 1u);
}

// The grid is read only by a load and the two sort options; a fill that
// finds no tag keeps what was shown.
TEST_P(TagListTest, RowsStayUntilTheNextFill) {
  Tag("A", "a");
  LoadTagList(list_, plant_.master());
  Tag("B", "b");
  EXPECT_EQ(list_.rows.size(), 1u);  // hidden and shown again: as it was
  Disp2(list_, plant_.master());
  EXPECT_EQ(list_.rows.size(), 2u);
  plant_.master().Execute("DELETE FROM M_TAG");
  Disp1(list_, plant_.master());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"タグ名", "A", "B"}));
  // 閉じる unloads: the next opening loads afresh. Who opened it stays
  // until the next opener says.
  list_.mode = kTagListForLayout;
  UnloadTagList(list_);
  EXPECT_FALSE(list_.loaded);
  EXPECT_TRUE(list_.rows.empty());
  EXPECT_EQ(list_.mode, kTagListForLayout);
}

// Mode 1: the layout row takes name, description and number, its two
// marked cells white; 閉じる whitens them without touching their text.
TEST_P(TagListTest, TheLayoutRow) {
  LayoutGridRow row{"old", "old comment", "9", 0x00FFFF, 0x00FFFF};
  WhitenLayoutRow(row);
  EXPECT_EQ(row.name, "old");
  EXPECT_EQ(row.comment, "old comment");
  EXPECT_EQ(row.id, "9");
  EXPECT_EQ(row.name_back, kWhite);
  EXPECT_EQ(row.comment_back, kWhite);
  row.name_back = row.comment_back = 0x00FFFF;
  PutIntoLayoutRow(TagListRow{"FIC101", "流量", "12"}, row);
  EXPECT_EQ(row.name, "FIC101");
  EXPECT_EQ(row.comment, "流量");
  EXPECT_EQ(row.id, "12");
  EXPECT_EQ(row.name_back, kWhite);
  EXPECT_EQ(row.comment_back, kWhite);
}

INSTANTIATE_TEST_SUITE_P(Engines, TagListTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
