/*
 * Runs the converter's button work against a real data database in the older layout inside a
 * temporary installation. ScriptedMessages gives the scripted answers and records every text
 * shown, with its title and buttons. Each test scripts its answers, calls ConvertWithQuestion or
 * BrowseDataDatabase, and then checks the shown texts in order and whether the database changed.
 * The server case runs only where a PostgreSQL cluster is available.
 */
#include "slotconvert/convert_form_work.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/databases/schema.h"
#include "core/testing/plant_fixture.h"
#include "platform/base/error.h"
#include "platform/db/db.h"
#include "slotconvert/convert_database.h"
#include "slotconvert/testing/older_layout.h"
#include "testsupport/damaged_database.h"
#include "testsupport/expect_failure.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"
#include "testsupport/test_needs.h"

namespace velmori {
namespace {

class ConvertFormWorkTest : public ::testing::Test {
 protected:
  // Every test starts from LXData.mdb created and brought to the older layout, so there is always
  // something to convert.
  ConvertFormWorkTest() : path(install.Path("LXData.mdb").string()) {
    auto data = db::Database::Create(path);
    test::MakeOlderLayout(*data);
  }
  // The older layout has no D_5DAT, because MakeOlderLayout deletes it, so this one table tells
  // whether a conversion has run.
  bool Converted() { return db::Database::Open(path)->TableExists("D_5DAT"); }

  test::TempInstall install;
  ScriptedMessages messages;
  std::string path;
};

// The same database goes through a refusal, a conversion and a second conversion attempt, and then
// an empty path box is tried with both answers.
TEST_F(ConvertFormWorkTest, AsksThenSaysHowItWent) {
  messages.Answer(MsgResult::kNo);
  EXPECT_FALSE(ConvertWithQuestion(messages, path));
  EXPECT_FALSE(Converted());

  messages.Answer(MsgResult::kYes);
  EXPECT_TRUE(ConvertWithQuestion(messages, path));
  EXPECT_TRUE(Converted());

  messages.Answer(MsgResult::kYes);  // again: refused
  EXPECT_FALSE(ConvertWithQuestion(messages, path));
  messages.Answer(MsgResult::kYes);  // an empty path box
  EXPECT_FALSE(ConvertWithQuestion(messages, ""));
  messages.Answer(MsgResult::kNo);  // No opens nothing, so nothing fails
  EXPECT_FALSE(ConvertWithQuestion(messages, ""));

  const std::string question = "データベースをコンバートします よろしいですか？";
  // There are eight texts: five questions, one completion and two failures. The last No shows only
  // the question, which is why the list ends with it.
  EXPECT_EQ(messages.texts(),
            (std::vector<std::string>{question, question, "データベースコンバート完了", question,
                                      "コンバートに失敗しました。", question,
                                      "コンバートに失敗しました。", question}));
  // The title is always 確認, and only the question carries Yes/No buttons; every notice has OK
  // alone.
  for (const ScriptedMessages::Asked& a : messages.asked()) {
    EXPECT_EQ(a.title, "確認");
    EXPECT_EQ(a.buttons, a.text == question ? MsgButtons::kYesNo : MsgButtons::kOk);
  }
  EXPECT_TRUE(messages.done());
}

// A database whose pages are damaged, though not where the conversion
// writes, is refused before anything changes.
TEST_F(ConvertFormWorkTest, ADamagedDatabaseIsRefusedAndLeftUntouched) {
  {
    auto data = db::Database::Open(path);
    CreateDataSchema(*data);
    db::Transaction t(*data);
    for (int tag = 1; tag <= 300; ++tag) {
      data->Execute("INSERT INTO D_DDAT (TAG_ID, DATE, DATA_1) VALUES (?, '2024/1/5', '1.5')",
                    {tag});
    }
    t.Commit();
  }
  test::DamageTablePages(path, "D_DDAT");
  // The file's bytes are kept so that afterwards a byte-for-byte comparison can prove the refused
  // conversion wrote nothing.
  const std::string before = install.Read("LXData.mdb");

  messages.Answer(MsgResult::kYes);
  EXPECT_FALSE(ConvertWithQuestion(messages, path));
  EXPECT_EQ(messages.texts(),
            (std::vector<std::string>{"データベースをコンバートします よろしいですか？",
                                      "コンバートに失敗しました。"}));
  EXPECT_TRUE(install.Read("LXData.mdb") == before);
  // No write-ahead file is left beside the database either, so nothing is waiting to be applied on
  // its next open.
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

VELMORI_TEST_NEEDS(ConvertServerDatabaseTest, kServer);
// The programs make a server's data database with the new layout: the
// operator who names one is told so, and it is left as it is. Without one
// of the tables it is no data database of theirs.
TEST(ConvertServerDatabaseTest, SaysThereIsNothingToConvert) {
  // The test is skipped, rather than failed, on a machine without a cluster.
  if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
  test::PlantFixture plant(test::DbEngine::kPostgres);
  plant.AddTag({.name = "A"});
  // One stored value gives a later check that the server's data is still there unchanged.
  plant.data().Execute("INSERT INTO D_30DAT (TAG_ID, DATE, DATA) VALUES (1, ?, 2.5)",
                       {MakeDateTime(2024, 1, 5, 10, 30)});
  plant.CloseDatabases();
  const test::PgDatabase& server = *plant.server();
  const std::string tables = "SELECT tablename FROM pg_tables WHERE schemaname = 'data' ORDER BY 1";
  // The table list is taken before the call so that any table added or dropped would show.
  const std::string before = server.Psql(tables);

  ScriptedMessages messages;
  // For a server URI no question is asked: the only text is the notice, and the function returns
  // false.
  EXPECT_FALSE(ConvertWithQuestion(messages, server.uri()));
  EXPECT_EQ(messages.texts(), std::vector<std::string>{kNothingToConvert});
  EXPECT_EQ(messages.asked().at(0).title, "確認");
  EXPECT_EQ(server.Psql(tables), before);
  EXPECT_EQ(server.Psql("SELECT data FROM data.d_30dat"), "2.5\n");

  // Without D_5DAT the server check throws, so the operator sees the failure notice and the error
  // names the missing table and schema.
  server.Psql("DROP TABLE data.d_5dat");
  EXPECT_FALSE(ConvertWithQuestion(messages, server.uri()));
  EXPECT_EQ(messages.texts().back(), "コンバートに失敗しました。");
  test::ExpectFailureFrom("slotconvert", err::kDbTableNotFound,
                          [&] { CheckServerDataDatabase(server.uri()); },
                          {"no table D_5DAT in the schema data of " + server.uri()});
  EXPECT_TRUE(messages.done());
}

TEST_F(ConvertFormWorkTest, BrowseKeepsThePathBoxWhenCancelled) {
  messages.AnswerDialog(std::nullopt);
  // A cancelled dialog returns the path box's text unchanged; a chosen file replaces even an empty
  // box.
  EXPECT_EQ(BrowseDataDatabase(messages, "/typed/LXData.mdb", "/opt/lx"), "/typed/LXData.mdb");
  messages.AnswerDialog("/backup/LXData.mdb");
  EXPECT_EQ(BrowseDataDatabase(messages, "", "/opt/lx"), "/backup/LXData.mdb");
  ASSERT_EQ(messages.asked().size(), 2u);
  // The text recorded for the first dialog is its starting path, the program folder joined with
  // LX_DataBase and LXData.mdb.
  EXPECT_EQ(messages.asked()[0].text, "/opt/lx/LX_DataBase/LXData.mdb");
}

}  // namespace
}  // namespace velmori
