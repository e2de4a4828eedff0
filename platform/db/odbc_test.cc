// The ODBC client against a SQLite file reached through the SQLite ODBC
// driver: what a first row's column reads as, and what each failure says.

#include "platform/db/odbc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/base/error.h"
#include "testsupport/expect_failure.h"
#include "testsupport/odbc_test_source.h"
#include "testsupport/wait.h"

namespace velmori::odbc {
namespace {

using test::ExpectFailureFrom;
using test::TestOdbcSource;

class OdbcTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto db = db::Database::Create(TestOdbcSource::Get().database().string());
    db->Execute("CREATE TABLE readings (id INTEGER, num REAL, whole INTEGER, txt TEXT)");
    db->Execute("INSERT INTO readings VALUES (1, 12.5, 7, '12.5')");
    db->Execute("INSERT INTO readings VALUES (2, NULL, NULL, NULL)");
    db->Execute("INSERT INTO readings VALUES (3, -0.25, 9, '温度')");
    db->Execute("INSERT INTO readings VALUES (4, 0, 0, ?)", {std::string(3000, 'x') + "end"});
  }

  // Runs `query` on the test source and reads `column` of its first row.
  static void ReadFirstRow(const std::string& query, const std::string& column) {
    Connection connection(TestOdbcSource::kName);
    Result result(connection, query);
    result.Field(column);
  }
};

TEST(OdbcConnectionTextTest, OnlyAPlainNameBecomesAConnection) {
  EXPECT_EQ(ConnectionText("LXDATA"), "DSN=LXDATA;");
  EXPECT_EQ(ConnectionText("Plant DB 2"), "DSN=Plant DB 2;");
  for (const char* name : {"", "LXDATA;UID=sa;PWD=x", "{LXDATA}", "DRIVER=x", "a}b"}) {
    SCOPED_TRACE(name);
    ExpectFailureFrom("ODBC", err::kInvalidProcedureCall, [&] { ConnectionText(name); });
  }
}

TEST_F(OdbcTest, FirstRowColumnReadsAsNumberTextOrNull) {
  struct Case {
    const char* query;
    db::Value expected;
    bool eof = false;
  };
  const Case cases[] = {
      {"SELECT num AS LXDATA FROM readings WHERE id = 1", 12.5},
      {"SELECT whole AS LXDATA FROM readings WHERE id = 1", int64_t{7}},
      {"SELECT txt AS LXDATA FROM readings WHERE id = 1", "12.5"},
      {"SELECT num AS LXDATA FROM readings WHERE id = 2", db::Value()},
      {"SELECT whole AS LXDATA FROM readings WHERE id = 2", db::Value()},
      {"SELECT txt AS LXDATA FROM readings WHERE id = 2", db::Value()},
      {"SELECT txt AS LXDATA FROM readings WHERE id = 3", "温度"},
      {"SELECT txt AS LXDATA FROM readings WHERE id = 4", std::string(3000, 'x') + "end"},
      {"SELECT id AS other, num AS lxdata FROM readings ORDER BY id DESC", 0.0},
      {"SELECT num AS LXDATA FROM readings WHERE id = 99", db::Value(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Connection connection(TestOdbcSource::kName);
    Result result(connection, c.query);
    ASSERT_EQ(result.Eof(), c.eof);
    if (!c.eof) {
      const db::Value v = result.Field("LXDATA");
      EXPECT_EQ(v, c.expected) << v.AsText();
    }
  }
}

TEST_F(OdbcTest, FailuresCarryTheDriversNumberAndText) {
  struct Case {
    const char* query;
    const char* column;
    int number;
    const char* text;
  };
  const Case cases[] = {
      // The SQLite driver reports SQLite's own code: 1 for a general error.
      {"SELECT LXDATA FROM no_such_table", "LXDATA", 1, "no such table: no_such_table"},
      {"SELECT num FROM readings", "LXDATA", err::kDbItemNotFound, "no column \"LXDATA\""},
      {"SELECT num AS LXDATA FROM readings WHERE id = 99", "LXDATA", err::kDbNoCurrentRecord,
       "no row"},
      {"UPDATE readings SET num = num WHERE id = 99", "LXDATA", err::kInvalidProcedureCall,
       "no rows to read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ExpectFailureFrom("ODBC", c.number, [&] { ReadFirstRow(c.query, c.column); }, {c.text});
  }
}

TEST_F(OdbcTest, AnUnknownDataSourceFailsWithTheDriverManagersText) {
  // The driver manager gives no native number of its own.
  ExpectFailureFrom("ODBC", err::kDbGeneric, [] { Connection connection("NO_SUCH_SOURCE"); },
                    {"IM002"});
}

TEST_F(OdbcTest, AQueryThatNeverEndsIsCancelledAtItsLimit) {
  // Counts without end: the driver never hands out a first row.
  Connection connection(TestOdbcSource::kName, TimeLimits{.query = std::chrono::seconds(1)});
  try {
    Result result(connection,
                  "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                  "SELECT max(x) AS LXDATA FROM c");
    FAIL() << "the query ended";
  } catch (const Failure& f) {
    EXPECT_EQ(f.source(), "ODBC");
    EXPECT_NE(f.description().find("within 1 s and was cancelled"), std::string::npos)
        << f.description();
  }
  // The connection serves the next query.
  Result result(connection, "SELECT whole AS LXDATA FROM readings WHERE id = 3");
  EXPECT_EQ(result.Field("LXDATA"), int64_t{9});
}

TEST_F(OdbcTest, ALogOnThatWaitsPastItsLimitIsAbandoned) {
  test::BusySourceLock lock;
  // The driver would wait its busy time-out of 20 s, whatever the log-on
  // limit asks of it.
  const TimeLimits one_second{.login = std::chrono::seconds(1)};
  ExpectFailureFrom("ODBC", err::kDbGeneric,
                    [&] { Connection connection(TestOdbcSource::kBusyName, one_second); },
                    {"did not log on within 1 s; the log-on was abandoned"});
  // The abandoned log-on, still waiting, keeps no one else from working.
  Connection connection(TestOdbcSource::kName);
  Result result(connection, "SELECT whole AS LXDATA FROM readings WHERE id = 3");
  EXPECT_EQ(result.Field("LXDATA"), int64_t{9});
}

TEST_F(OdbcTest, OnlyAFewAbandonedLogOnsWaitAtOnce) {
  // Those of earlier tests end once their lock is gone.
  ASSERT_TRUE(test::WaitUntil([] { return AbandonedLogOns() == 0; }));
  const TimeLimits short_limit{.login = std::chrono::milliseconds(50)};
  {
    test::BusySourceLock lock;
    for (int i = 0; i < kMaxAbandonedLogOns; ++i) {
      try {
        Connection connection(TestOdbcSource::kBusyName, short_limit);
        FAIL() << "the busy source logged on";
      } catch (const LogOnTimedOut& f) {
        EXPECT_NE(f.description().find("did not log on within 50 ms"), std::string::npos)
            << f.description();
      }
    }
    EXPECT_EQ(AbandonedLogOns(), kMaxAbandonedLogOns);
    // From here on no log-on starts, not even to a source that would answer.
    for (const char* source : {TestOdbcSource::kBusyName, TestOdbcSource::kName}) {
      SCOPED_TRACE(source);
      ExpectFailureFrom("ODBC", err::kDbGeneric,
                        [&] { Connection connection(source, short_limit); },
                        {"no further log-on is started"});
    }
    EXPECT_EQ(AbandonedLogOns(), kMaxAbandonedLogOns);
  }
  // Each abandoned log-on ends when its driver returns, and frees its place.
  ASSERT_TRUE(test::WaitUntil([] { return AbandonedLogOns() == 0; }));
  Connection connection(TestOdbcSource::kName);
  Result result(connection, "SELECT whole AS LXDATA FROM readings WHERE id = 3");
  EXPECT_EQ(result.Field("LXDATA"), int64_t{9});
}

TEST_F(OdbcTest, AConnectionServesOneQueryAfterAnother) {
  Connection connection(TestOdbcSource::kName);
  EXPECT_THROW(Result(connection, "SELECT nonsense FROM"), Failure);
  Result result(connection, "SELECT whole AS LXDATA FROM readings WHERE id = 3");
  EXPECT_EQ(result.Field("LXDATA"), int64_t{9});
}

}  // namespace
}  // namespace velmori::odbc
