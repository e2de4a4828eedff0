#include "testsupport/pg_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "testsupport/test_needs.h"
#include "testsupport/wait.h"

namespace velmori::test {
namespace {

VELMORI_TEST_NEEDS(PgDatabaseTest, kServer);
TEST(PgDatabaseTest, UriNamesAnotherDatabase) {
  struct Case {
    const char* uri;
    const char* named;
  } cases[] = {
      {"postgresql://postgres@127.0.0.1:5433/postgres", "postgresql://postgres@127.0.0.1:5433/t1"},
      {"postgresql://127.0.0.1:5433", "postgresql://127.0.0.1:5433/t1"},
      {"postgresql://127.0.0.1:5433/", "postgresql://127.0.0.1:5433/t1"},
      {"postgres://h/postgres?sslmode=disable&connect_timeout=5",
       "postgres://h/t1?sslmode=disable&connect_timeout=5"},
      {"postgresql://?host=/tmp/velmori-pg/run&port=5433",
       "postgresql:///t1?host=/tmp/velmori-pg/run&port=5433"},
  };
  for (const Case& c : cases) EXPECT_EQ(PgUriWithDatabase(c.uri, "t1"), c.named) << c.uri;
}

int64_t CountDatabases(const std::string& name) {
  return std::stoll(
      RunPsql(PgBaseUri(), "SELECT count(*) FROM pg_database WHERE datname = '" + name + "'").out);
}

// Each test gets an empty database of its own, gone afterwards even while
// a connection to it is still open.
TEST(PgDatabaseTest, FreshDatabaseDroppedAfterwards) {
  if (!PgAvailable()) GTEST_SKIP() << kNoPgCluster;
  auto a = std::make_unique<PgDatabase>();
  PgDatabase b;
  EXPECT_NE(a->name(), b.name());
  EXPECT_EQ(CountDatabases(a->name()), 1);
  EXPECT_EQ(a->Psql("SELECT current_database()"), a->name() + "\n");
  EXPECT_EQ(a->Psql("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0\n");
  a->Psql("CREATE TABLE t (x integer); INSERT INTO t VALUES (7)");
  EXPECT_EQ(a->Psql("SELECT x FROM t"), "7\n");
  EXPECT_NE(RunPsql(b.uri(), "SELECT x FROM t").status, 0);

  // A connection left open, as a failing test of the engine may leave one.
  // It is seen open before the database goes, and would stay open far
  // longer than a busy machine takes from there: only the drop ends it.
  const std::string name = a->name();
  PsqlResult held;
  std::thread holder([&] { held = RunPsql(a->uri(), "SELECT pg_sleep(300)"); });
  const std::string waiting = "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + name +
                              "' AND query LIKE '%pg_sleep(300)%'";
  EXPECT_TRUE(WaitUntil([&] { return b.Psql(waiting) == "1\n"; }));
  a.reset();
  holder.join();
  EXPECT_NE(held.status, 0);
  EXPECT_EQ(CountDatabases(name), 0);
}

TEST(PgDatabaseTest, PsqlFailureCarriesItsWords) {
  if (!PgAvailable()) GTEST_SKIP() << kNoPgCluster;
  PgDatabase pg;
  try {
    pg.Psql("SELECT * FROM no_such_table");
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_table"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace velmori::test
