/*
 * Runs the print-page functions against a master database on each engine of test::kBothEngines,
 * and SetUp skips an engine that is not available. The fixture seeds daily layout rows on pages 5,
 * 1, 2, 1, 5, a daily print list of 7 and 2, and one yearly layout page 3. It then fills the state
 * with ListSet, so each test starts on the daily kind at position 0.
 */
#include "settings/print_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

using List = std::vector<std::string>;

class PrintPagesTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
  }
  PrintPagesTest() {
    for (int page : {5, 1, 2, 1, 5}) {
      db().Execute("INSERT INTO 日報情報 (ページNO, 項目NO, TAG_ID) VALUES (?, 1, 1)", {page});
    }
    db().Execute("INSERT INTO 日報出力ページ (PAGE) VALUES (7), (2)");
    db().Execute("INSERT INTO 年報情報 (ページNO, 項目NO, TAG_ID) VALUES (3, 1, 1)");
    ListSet(state_, db());
  }
  db::Database& db() { return plant_.master(); }
  // Returns a table's PAGE column as text, in the order the query yields the rows.
  List Stored(const char* table) {
    List pages;
    for (auto set = db().OpenRecordset(std::string("SELECT PAGE FROM ") + table,
                                       db::RecordsetType::kSnapshot);
         !set->Eof(); set->MoveNext()) {
      pages.push_back(set->Field("PAGE").AsText());
    }
    return pages;
  }

  test::PlantFixture plant_{test::EngineOrSqlite(GetParam())};
  ScriptedMessages seam_;
  PrintPagesState state_;
};

TEST_P(PrintPagesTest, ListsAndMoves) {
  // The repeated layout pages collapse to one entry each, and the print list comes back ordered by
  // page.
  EXPECT_EQ(state_.registered_pages, (List{"1", "2", "5"}));
  EXPECT_EQ(state_.printed_pages, (List{"2", "7"}));

  // Nothing selected, for either button.
  AddPrintPage(state_, seam_);
  RemovePrintPage(state_, seam_);
  EXPECT_EQ(seam_.texts(), (List{"登録リストで選択してください", "登録リストで選択してください"}));

  // A page the list holds: the notice, the entry met stays selected.
  seam_.Clear();
  // Index 1 is "2", which the print list already holds at position 0.
  state_.registered_index = 1;
  AddPrintPage(state_, seam_);
  EXPECT_EQ(seam_.texts(), (List{"ページがダブっています。"}));
  EXPECT_EQ(state_.printed_index, 0);
  EXPECT_EQ(state_.registered_index, 1);
  EXPECT_EQ(state_.printed_pages, (List{"2", "7"}));

  state_.registered_index = 2;
  AddPrintPage(state_, seam_);
  EXPECT_EQ(state_.printed_pages, (List{"2", "7", "5"}));
  EXPECT_EQ(state_.registered_index, -1);
  // Selects "2", the first print entry, for removal.
  state_.printed_index = 0;
  RemovePrintPage(state_, seam_);
  EXPECT_EQ(state_.printed_pages, (List{"7", "5"}));
  AddAllPrintPages(state_);  // drops 7, which has no rows
  EXPECT_EQ(state_.printed_pages, (List{"1", "2", "5"}));
  RemoveAllPrintPages(state_);
  EXPECT_EQ(state_.printed_pages, List{});

  // The yearly kind.
  ChoosePrintPagesKind(state_, db(), seam_, 2);
  EXPECT_EQ(state_.registered_pages, (List{"3"}));
  EXPECT_EQ(state_.printed_pages, List{});
}

TEST_P(PrintPagesTest, Registering) {
  state_.printed_pages = {"5", "3", "3", "5"};
  // A no leaves the seeded list 7, 2 untouched.
  seam_.Answer(MsgResult::kNo);
  RegisterPrintPages(state_, db(), seam_);
  EXPECT_EQ(Stored("日報出力ページ"), (List{"7", "2"}));
  seam_.Answer(MsgResult::kYes);
  RegisterPrintPages(state_, db(), seam_);
  EXPECT_EQ(seam_.texts(), (List{"登録します。よろしいですか？", "登録します。よろしいですか？"}));
  // Only an entry equal to the one just before it is skipped.
  EXPECT_EQ(Stored("日報出力ページ"), (List{"5", "3", "5"}));
  // Read back ordered by page, the non-adjacent duplicate 5 shows twice.
  ListSet(state_, db());
  EXPECT_EQ(state_.printed_pages, (List{"3", "5", "5"}));

  // An empty list empties the table; the other kinds keep theirs.
  db().Execute("INSERT INTO 月報出力ページ (PAGE) VALUES (4)");
  RemoveAllPrintPages(state_);
  seam_.Answer(MsgResult::kYes);
  RegisterPrintPages(state_, db(), seam_);
  EXPECT_EQ(Stored("日報出力ページ"), List{});
  EXPECT_EQ(Stored("月報出力ページ"), (List{"4"}));
}

// A failure while the list is written leaves the stored list whole.
TEST_P(PrintPagesTest, AFailedRegisterKeepsTheList) {
  // "x" is no page number, so the registration fails part way through its transaction.
  state_.printed_pages = {"1", "x"};
  seam_.Answer(MsgResult::kYes);
  RegisterPrintPages(state_, db(), seam_);
  ASSERT_EQ(seam_.texts().size(), 2u);
  // The first text was the question; the second must begin with the failure notice, followed by
  // its error details.
  EXPECT_EQ(seam_.texts()[1].rfind("印刷ページを登録できません ｴﾗｰ番号  13:", 0), 0u)
      << seam_.texts()[1];
  EXPECT_EQ(Stored("日報出力ページ"), (List{"7", "2"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintPagesTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
