#include "settings/layout_pages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "platform/db/db_pg.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

using test::TagSpec;

// Stored pages of one kind in a comparable form.
struct Stored {
  std::map<std::pair<int, int>, int64_t> rows;  // (page, row) -> TAG_ID
  std::map<int, std::string> titles;
  std::vector<int> print_list;
  bool operator==(const Stored&) const = default;
};

class LayoutPagesTest : public ::testing::TestWithParam<test::DbEngine> {
 protected:
  void SetUp() override {
    if (!test::EngineAvailable(GetParam())) GTEST_SKIP() << test::kNoPgCluster;
  }
  LayoutPagesTest() {
    a_ = plant_.AddTag(TagSpec{.name = "A"});
    b_ = plant_.AddTag(TagSpec{.name = "B"});
  }

  db::Database& db() { return plant_.master(); }

  void Row(LayoutKind kind, int page, int row, int64_t id) {
    db().Execute(std::string("INSERT INTO ") + LayoutTablesOf(kind).items +
                     " (ページNO, 項目NO, TAG_ID) VALUES (?, ?, ?)",
                 {page, row, id});
  }
  void Title(LayoutKind kind, int page, const std::string& title) {
    db().Execute(
        std::string("INSERT INTO ") + LayoutTablesOf(kind).titles + " (PAGE, Title) VALUES (?, ?)",
        {page, title});
  }
  void Listed(LayoutKind kind, int page) {
    db().Execute(
        std::string("INSERT INTO ") + LayoutTablesOf(kind).print_list + " (PAGE) VALUES (?)",
        {page});
  }
  // Pages 1, 2, 3, each with a row and a title, pages 2 and 3 listed.
  void ThreePages(LayoutKind kind) {
    for (int p = 1; p <= 3; ++p) {
      Row(kind, p, 1, p == 2 ? b_ : a_);
      Title(kind, p, "T" + std::to_string(p));
    }
    Listed(kind, 2);
    Listed(kind, 3);
  }

  Stored Read(LayoutKind kind) {
    const LayoutTables& t = LayoutTablesOf(kind);
    Stored s;
    for (auto set = db().OpenRecordset(std::string("SELECT * FROM ") + t.items,
                                       db::RecordsetType::kSnapshot);
         !set->Eof(); set->MoveNext()) {
      auto key = std::make_pair(static_cast<int>(set->Field("ページNO").AsInteger()),
                                static_cast<int>(set->Field("項目NO").AsInteger()));
      EXPECT_FALSE(s.rows.count(key)) << "two rows for one place";
      s.rows[key] = set->Field("TAG_ID").AsInteger();
    }
    for (auto set = db().OpenRecordset(std::string("SELECT * FROM ") + t.titles,
                                       db::RecordsetType::kSnapshot);
         !set->Eof(); set->MoveNext()) {
      s.titles[static_cast<int>(set->Field("PAGE").AsInteger())] = set->Field("Title").AsText();
    }
    for (auto set =
             db().OpenRecordset(std::string("SELECT * FROM ") + t.print_list + " ORDER BY PAGE",
                                db::RecordsetType::kSnapshot);
         !set->Eof(); set->MoveNext()) {
      s.print_list.push_back(static_cast<int>(set->Field("PAGE").AsInteger()));
    }
    return s;
  }

  LayoutPage Page(int page, std::string title, std::map<int, int64_t> rows) {
    LayoutPage p{page, std::move(title), {}};
    for (auto [row, id] : rows) p.tag_ids[row - 1] = std::to_string(id);
    return p;
  }

  LayoutOperationOutcome Run(LayoutOperation op, LayoutOperationDialog dialog,
                             const LayoutPage& page) {
    return RunLayoutOperation(op, dialog, page, db(), seam_);
  }

  test::PlantFixture plant_{test::EngineOrSqlite(GetParam())};
  ScriptedMessages seam_;
  int64_t a_ = 0, b_ = 0;
};

TEST_P(LayoutPagesTest, TheOperationsOnEachKind) {
  for (LayoutKind kind : kLayoutKinds) {
    SCOPED_TRACE(LayoutTablesOf(kind).word);
    ThreePages(kind);
    db::Transaction t(db());

    // Register page 2 anew: row 1 emptied, rows 3 and 15 set, title kept
    // once, the page already listed.
    SaveLayoutPage(db(), kind, Page(2, "新", {{3, a_}, {15, b_}}));
    SaveLayoutPage(db(), kind, Page(2, "新", {{3, a_}, {15, b_}}));
    Stored s = Read(kind);
    EXPECT_EQ(s.rows, (std::map<std::pair<int, int>, int64_t>{
                          {{1, 1}, a_}, {{2, 3}, a_}, {{2, 15}, b_}, {{3, 1}, a_}}));
    EXPECT_EQ(s.titles, (std::map<int, std::string>{{1, "T1"}, {2, "新"}, {3, "T3"}}));
    EXPECT_EQ(s.print_list, (std::vector<int>{2, 3}));

    // An empty page 1 with an empty title: rows and title gone, listed.
    SaveLayoutPage(db(), kind, Page(1, "", {}));
    s = Read(kind);
    EXPECT_EQ(s.rows.count({1, 1}), 0u);
    EXPECT_EQ(s.titles.count(1), 0u);
    EXPECT_EQ(s.print_list, (std::vector<int>{1, 2, 3}));

    // Clearing with an empty title box leaves the title; with one, not.
    ClearLayoutPage(db(), kind, Page(3, "", {}));
    EXPECT_EQ(Read(kind).titles.count(3), 1u);
    ClearLayoutPage(db(), kind, Page(2, "x", {}));
    s = Read(kind);
    EXPECT_EQ(s.rows, (std::map<std::pair<int, int>, int64_t>{}));
    EXPECT_EQ(s.titles, (std::map<int, std::string>{{3, "T3"}}));
    EXPECT_EQ(s.print_list, (std::vector<int>{1, 2, 3}));
  }
}

// Delete and insert move the rows, titles and print list alike, also for
// a page that holds nothing.
TEST_P(LayoutPagesTest, DeleteAndInsertRenumberEveryTable) {
  for (LayoutKind kind : kLayoutKinds) {
    ThreePages(kind);
  }
  // Page 2 (B, T2) of 1..3 deleted: the former 3 is 2.
  DeleteLayoutPage(db(), LayoutKind::kDaily, 2);
  Stored s = Read(LayoutKind::kDaily);
  EXPECT_EQ(s.rows, (std::map<std::pair<int, int>, int64_t>{{{1, 1}, a_}, {{2, 1}, a_}}));
  EXPECT_EQ(s.titles, (std::map<int, std::string>{{1, "T1"}, {2, "T3"}}));
  EXPECT_EQ(s.print_list, (std::vector<int>{2}));  // the former 3

  // Insert at 2: pages 2 and 3 move to 3 and 4, 2 is empty.
  InsertLayoutPage(db(), LayoutKind::kMonthly, 2);
  s = Read(LayoutKind::kMonthly);
  EXPECT_EQ(s.rows,
            (std::map<std::pair<int, int>, int64_t>{{{1, 1}, a_}, {{3, 1}, b_}, {{4, 1}, a_}}));
  EXPECT_EQ(s.titles, (std::map<int, std::string>{{1, "T1"}, {3, "T2"}, {4, "T3"}}));
  EXPECT_EQ(s.print_list, (std::vector<int>{3, 4}));

  // An empty page 5 deleted or inserted at still moves nothing before it;
  // the yearly kind is not touched by the others.
  const Stored yearly = Read(LayoutKind::kYearly);
  DeleteLayoutPage(db(), LayoutKind::kYearly, 5);
  InsertLayoutPage(db(), LayoutKind::kYearly, 5);
  EXPECT_EQ(Read(LayoutKind::kYearly), yearly);
  DeleteLayoutPage(db(), LayoutKind::kYearly, 1);  // an empty gap moves later pages
  EXPECT_EQ(Read(LayoutKind::kYearly).print_list, (std::vector<int>{1, 2}));
}

TEST_P(LayoutPagesTest, TheDialogsChecksAndQuestions) {
  LayoutOperationDialog dialog;
  for (int index : {0, 1, 2}) {
    LoadLayoutOperationDialog(dialog, index);
    EXPECT_EQ(dialog.daily + dialog.monthly + dialog.yearly, 1);
  }
  LoadLayoutOperationDialog(dialog, 0);
  EXPECT_TRUE(dialog.daily);

  // 25 characters, full-width: refused before anything is asked.
  const std::string t24 = "あいうえおかきくけこさしすせそたちつてとなにぬね";
  EXPECT_EQ(Run(LayoutOperation::kRegister, dialog, Page(3, t24 + "の", {{1, a_}})),
            LayoutOperationOutcome::kStayOpen);
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"文字数がオーバーしています。"}));
  EXPECT_EQ(Read(LayoutKind::kDaily), Stored{});

  // No: nothing. Yes with 月報 also ticked: both kinds get page 3.
  seam_.Clear();
  seam_.Answer(MsgResult::kNo);
  EXPECT_EQ(Run(LayoutOperation::kRegister, dialog, Page(3, t24, {{1, a_}})),
            LayoutOperationOutcome::kStayOpen);
  EXPECT_EQ(Read(LayoutKind::kDaily), Stored{});
  dialog.monthly = true;
  seam_.Answer(MsgResult::kYes);
  EXPECT_EQ(Run(LayoutOperation::kRegister, dialog, Page(3, t24, {{1, a_}})),
            LayoutOperationOutcome::kClose);
  const Stored page3{{{{3, 1}, a_}}, {{3, t24}}, {3}};
  EXPECT_EQ(Read(LayoutKind::kDaily), page3);
  EXPECT_EQ(Read(LayoutKind::kMonthly), page3);
  EXPECT_EQ(Read(LayoutKind::kYearly), Stored{});
  for (const auto& box : seam_.asked()) EXPECT_EQ(box.title, "確認");

  // Each question by operation; the page operations reset the editor.
  struct Case {
    LayoutOperation op;
    const char* question;
  } cases[] = {
      {LayoutOperation::kClear, "表示中のページレイアウト情報をクリアします。よろしいですか？"},
      {LayoutOperation::kDelete,
       "表示中のページレイアウト情報を削除し、ページを詰めます。よろしいですか？"},
      {LayoutOperation::kInsert, "ページレイアウト情報を挿入します。よろしいですか？"},
  };
  for (const Case& c : cases) {
    seam_.Clear();
    seam_.Answer(MsgResult::kYes);
    // No kind ticked: nothing written, closed as after Yes.
    EXPECT_EQ(Run(c.op, LayoutOperationDialog{}, Page(3, "", {})),
              LayoutOperationOutcome::kCloseAndReset);
    EXPECT_EQ(seam_.texts(), (std::vector<std::string>{c.question}));
  }
  EXPECT_EQ(Read(LayoutKind::kDaily), page3);
}

// A failure half-way leaves every ticked kind's tables as they were, and
// is told in words of its own with the error number.
TEST_P(LayoutPagesTest, AFailureHalfWayWritesNothing) {
  for (LayoutKind kind : kLayoutKinds) ThreePages(kind);
  // The yearly titles gone: the delete fails after the daily and monthly
  // kinds and the yearly rows were renumbered.
  db().DeleteTable("年報ページタイトル");
  const Stored daily = Read(LayoutKind::kDaily);
  const Stored monthly = Read(LayoutKind::kMonthly);
  LayoutOperationDialog all{true, true, true};
  seam_.Answer(MsgResult::kYes);
  EXPECT_EQ(Run(LayoutOperation::kDelete, all, Page(2, "", {})), LayoutOperationOutcome::kStayOpen);
  ASSERT_EQ(seam_.texts().size(), 2u);
  EXPECT_EQ(seam_.texts()[1].rfind("ページレイアウトを更新できません ｴﾗｰ番号  ", 0), 0u)
      << seam_.texts()[1];
  EXPECT_EQ(Read(LayoutKind::kDaily), daily);
  EXPECT_EQ(Read(LayoutKind::kMonthly), monthly);
  auto yearly =
      db().OpenRecordset("SELECT * FROM 年報情報 WHERE ページNO = 3", db::RecordsetType::kSnapshot);
  EXPECT_FALSE(yearly->Eof());

  // A row naming a tag that is gone fails the register: nothing of it stays.
  seam_.Clear();
  seam_.Answer(MsgResult::kYes);
  LayoutOperationDialog two{true, true, false};
  EXPECT_EQ(Run(LayoutOperation::kRegister, two, Page(1, "x", {{1, b_}, {2, 987654}})),
            LayoutOperationOutcome::kStayOpen);
  EXPECT_EQ(Read(LayoutKind::kDaily), daily);
  EXPECT_EQ(Read(LayoutKind::kMonthly), monthly);
}

// A page's registration sends a few statements, not a look-up and a set of
// rows per row: on a server every statement is a round trip, and a link
// across a plant site takes a tenth of a second or more for each.
TEST_P(LayoutPagesTest, RegisteringAPageSendsAFewStatements) {
  for (int i = 0; i < 50; ++i) plant_.AddTag(TagSpec{.name = "T" + std::to_string(i)});
  ThreePages(LayoutKind::kDaily);
  std::map<int, int64_t> full;
  for (int row = 1; row <= kLayoutRows; ++row) full[row] = row % 2 == 0 ? a_ : b_;
  const LayoutOperationDialog daily{true, false, false};
  for (const char* time : {"first", "again"}) {
    SCOPED_TRACE(time);
    seam_.Answer(MsgResult::kYes);
    const int64_t before = db::ServerRoundTrips();
    EXPECT_EQ(Run(LayoutOperation::kRegister, daily, Page(2, "新", full)),
              LayoutOperationOutcome::kClose);
    const int64_t round_trips = db::ServerRoundTrips() - before;
    if (GetParam() == test::DbEngine::kPostgres) {
      std::printf("%s: %lld round trips\n", time, static_cast<long long>(round_trips));
      EXPECT_LE(round_trips, 20);
    }
    const Stored s = Read(LayoutKind::kDaily);
    EXPECT_EQ(s.rows.size(), 2u + kLayoutRows);
    EXPECT_EQ(s.rows.at({2, 15}), b_);
    EXPECT_EQ(s.titles.at(2), "新");
  }
}

TEST_P(LayoutPagesTest, AnInsertPastPage999IsRefused) {
  Row(LayoutKind::kMonthly, 999, 1, a_);
  LayoutOperationDialog both{true, true, false};
  seam_.Answer(MsgResult::kYes);
  EXPECT_EQ(Run(LayoutOperation::kInsert, both, Page(5, "", {})),
            LayoutOperationOutcome::kStayOpen);
  EXPECT_EQ(seam_.texts().back(), "999ページを超えるページができるため挿入できません。");
  EXPECT_EQ(Read(LayoutKind::kMonthly).rows.count({999, 1}), 1u);
  // A page listed at 999 with no rows counts as well; past it nothing moves.
  Listed(LayoutKind::kDaily, 999);
  EXPECT_TRUE(InsertPushesPastLastPage(db(), LayoutKind::kDaily, 999));
  EXPECT_FALSE(InsertPushesPastLastPage(db(), LayoutKind::kYearly, 1));
  Row(LayoutKind::kYearly, 998, 1, a_);
  EXPECT_FALSE(InsertPushesPastLastPage(db(), LayoutKind::kYearly, 1));
}

INSTANTIATE_TEST_SUITE_P(Engines, LayoutPagesTest, ::testing::ValuesIn(test::kBothEngines),
                         test::DbEngineParamName);

}  // namespace
}  // namespace velmori
