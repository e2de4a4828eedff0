/*
 * Table-driven checks of the translation functions: each case gives an input with the exact text
 * and bound arguments expected, and bad inputs must throw err::kDbSyntax. The helpers build the
 * SqlArg values a case expects. These are compared with SqlArg's defaulted ==, so every field
 * counts. The last test chains TranslateSql, PostgresDialect and PostgresAutonumberTrigger on each
 * statement.
 */
#include "platform/db/sql_translate.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "testsupport/expect_failure.h"

namespace velmori::db {
namespace {

// Hour, minute and second default to 0, so Date(2024, 1, 5) is the midnight that #2024/1/5# parses
// to.
SqlArg Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  SqlArg a;
  a.kind = SqlArg::Kind::kDateTime;
  a.time = MakeDateTime(y, mo, d, h, mi, s);
  return a;
}

// The name is the spelling listed in parameter_names, which TranslateSql keeps whatever case the
// statement uses.
SqlArg Param(const std::string& name) {
  SqlArg a;
  a.kind = SqlArg::Kind::kParameter;
  a.name = name;
  return a;
}

// The kind stays the default kPositional. The index counts only the '?' placeholders.
SqlArg Positional(int index) {
  SqlArg a;
  a.index = index;
  return a;
}

TEST(TranslateSqlTest, Forms) {
  // Each case lists the parameter names TranslateSql is given, with the output text and arguments
  // in placeholder order.
  struct Case {
    std::string in;
    std::vector<std::string> params;
    std::string sql;
    std::vector<SqlArg> args;
  } cases[] = {
      {"SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'",
       {},
       "SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'",
       {}},
      {"SELECT * FROM [日報情報] WHERE [ページNO] = 3",
       {},
       "SELECT * FROM \"日報情報\" WHERE \"ページNO\" = 3",
       {}},
      {"SELECT * FROM D_5DAT WHERE DATE = #2024/01/05 7:00:00# AND TAG_ID = 12",
       {},
       "SELECT * FROM D_5DAT WHERE DATE = ? AND TAG_ID = 12",
       {Date(2024, 1, 5, 7)}},
      {"DELETE FROM D_30DAT WHERE DATE <= #2024/1/5#",
       {},
       "DELETE FROM D_30DAT WHERE DATE <= ?",
       {Date(2024, 1, 5)}},
      // Nothing is translated inside quotes: brackets, '#' and '?' there are text.
      {"SELECT * FROM T WHERE A = '[x] #1# ?''s' AND B = ?",
       {},
       "SELECT * FROM T WHERE A = '[x] #1# ?''s' AND B = ?",
       {Positional(0)}},
      {"SELECT \"a#b\" FROM T -- [c] #d#\nWHERE X = ? /* ? */ AND Y = ?",
       {},
       "SELECT \"a#b\" FROM T -- [c] #d#\nWHERE X = ? /* ? */ AND Y = ?",
       {Positional(0), Positional(1)}},
      // A listed parameter is bound (whatever its case); other brackets are names.
      {"SELECT * FROM [日報情報] WHERE [ページNO] = [set_date] ORDER BY [項目NO]",
       {"Set_Date"},
       "SELECT * FROM \"日報情報\" WHERE \"ページNO\" = ? ORDER BY \"項目NO\"",
       {Param("Set_Date")}},
      {"SELECT * FROM T WHERE D > #2024/1/5# AND P = [P] AND Q = ?",
       {"P"},
       "SELECT * FROM T WHERE D > ? AND P = ? AND Q = ?",
       {Date(2024, 1, 5), Param("P"), Positional(0)}},
      {"SELECT [a\"b] FROM T", {}, "SELECT \"a\"\"b\" FROM T", {}},
  };
  for (const Case& c : cases) {
    // The trace names the input of a failing case.
    SCOPED_TRACE(c.in);
    TranslatedSql t = TranslateSql(c.in, c.params);
    EXPECT_EQ(t.sql, c.sql);
    EXPECT_EQ(t.args, c.args);
  }
}

TEST(TranslateSqlTest, BadLiteralsFail) {
  // The inputs are a month of 13, a non-date, an unclosed '#', an unclosed quote, an unclosed
  // bracket, and an empty bracket.
  for (const char* in : {"SELECT * FROM T WHERE D = #2024/13/1#", "SELECT * FROM T WHERE D = #x#",
                         "SELECT * FROM T WHERE D = #2024/1/5", "SELECT * FROM T WHERE A = 'x",
                         "SELECT * FROM [T WHERE A = 1", "SELECT * FROM [] "}) {
    SCOPED_TRACE(in);
    test::ExpectFailure(err::kDbSyntax, [&] { TranslateSql(in); }, {in});
  }
}

// An empty base means the rows are not written back: joins, comma lists, DISTINCT, grouping,
// compounds, derived tables and WITH. A join inside a subquery still leaves T.
TEST(AnalyzeSelectTest, FindsTheOneTableRowsCanBeWrittenTo) {
  struct Case {
    std::string sql;
    bool is_select;
    std::string base;
  } cases[] = {
      {"SELECT * FROM D_DDAT WHERE DATE = '2024/1/5'", true, "D_DDAT"},
      {"select * from \"日報情報\" order by \"項目NO\"", true, "日報情報"},
      {"SELECT * FROM M_TAG ORDER BY TAG", true, "M_TAG"},
      {"SELECT * FROM D_DDAT d WHERE d.TAG_ID = 1", true, "D_DDAT"},
      {"SELECT * FROM D_DDAT AS d", true, "D_DDAT"},
      {"SELECT * FROM D_DDAT;", true, "D_DDAT"},
      {"SELECT * FROM T WHERE X IN (SELECT X FROM U JOIN V)", true, "T"},
      {"SELECT * FROM A, B", true, ""},
      {"SELECT * FROM A INNER JOIN B ON A.X = B.X", true, ""},
      {"SELECT * FROM A a LEFT JOIN B b ON a.X = b.X", true, ""},
      {"SELECT DISTINCT X FROM A", true, ""},
      {"SELECT X, COUNT(*) FROM A GROUP BY X", true, ""},
      {"SELECT X FROM A UNION SELECT X FROM B", true, ""},
      {"SELECT * FROM (SELECT * FROM A)", true, ""},
      {"WITH w AS (SELECT 1) SELECT * FROM w", true, ""},
      {"DELETE FROM A", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    SelectShape shape = AnalyzeSelect(c.sql);
    EXPECT_EQ(shape.is_select, c.is_select);
    EXPECT_EQ(shape.base_table, c.base);
  }
  // Two blanks plus the six letters of SELECT put the offset at 8.
  EXPECT_EQ(AnalyzeSelect("  SELECT * FROM A").after_select, 8u);
}

TEST(ParseCriterionTest, Forms) {
  using Eq = std::vector<std::pair<std::string, Value>>;
  struct Case {
    std::string in;
    Eq out;
  } cases[] = {
      {"TAG_ID = 5", {{"TAG_ID", Value(5)}}},
      {"TAG_ID=-12", {{"TAG_ID", Value(-12)}}},
      {"[TAG_ID] = 2.5", {{"TAG_ID", Value(2.5)}}},
      {"ページNO = 3 AND 項目NO = 14", {{"ページNO", Value(3)}, {"項目NO", Value(14)}}},
      {"名称 = 'O''Brien'", {{"名称", Value("O'Brien")}}},
      {"名称 = \"a'b\"", {{"名称", Value("a'b")}}},
      {"DATE = #2024/1/5 7:00:00#", {{"DATE", Value(MakeDateTime(2024, 1, 5, 7))}}},
      {"  TAG_ID = 5  and  X = ''  ", {{"TAG_ID", Value(5)}, {"X", Value("")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ParseCriterion(c.in), c.out);
  }
  // Each of these fails: a missing '=' or value, '>' or OR in place of '=' or AND, a bare word as
  // value, a trailing AND, an unclosed quote, and an empty field.
  for (const char* bad : {"", "TAG_ID", "TAG_ID = ", "TAG_ID > 5", "TAG_ID = 5 OR X = 1",
                          "TAG_ID = abc", "TAG_ID = 5 AND", "X = 'open", "= 5"}) {
    SCOPED_TRACE(bad);
    test::ExpectFailure(err::kDbSyntax, [&] { ParseCriterion(bad); });
  }
}

// The CREATE TABLE cases show that any PRIMARY word makes the hidden key UNIQUE, while a table
// without one gets it as its PRIMARY KEY.
TEST(PostgresDialectTest, FoldsQuotedNamesAndNumbersPlaceholders) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"SELECT * FROM \"D_DDAT\" WHERE \"TAG_ID\" = ? AND DATE = ?",
       "SELECT * FROM \"d_ddat\" WHERE \"tag_id\" = $1 AND DATE = $2"},
      // Texts and comments are left alone, a "?" inside them included.
      {"SELECT 'A?\"B\"' -- Why?\n FROM \"日報情報\" /* X? */",
       "SELECT 'A?\"B\"' -- Why?\n FROM \"日報情報\" /* X? */"},
      {"SELECT \"A\"\"B\" FROM t", "SELECT \"a\"\"b\" FROM t"},
      {"CREATE TABLE \"T\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"V\" REAL, "
       "\"D\" DATETIME NOT NULL, \"S\" TEXT DEFAULT 'INTEGER')",
       "CREATE TABLE \"t\" (\"id\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
       "\"v\" double precision, \"d\" timestamp(0) NOT NULL, \"s\" text COLLATE \"C\" "
       "DEFAULT 'INTEGER', "
       "velmori_rowid bigserial UNIQUE)"},
      {"create table t (n integer, PRIMARY KEY (n))",
       "create table t (n bigint, PRIMARY KEY (n), velmori_rowid bigserial UNIQUE)"},
      // Without a key of its own the hidden one is the table's key.
      {"create table t (n integer)",
       "create table t (n bigint, velmori_rowid bigserial PRIMARY KEY)"},
  };
  for (const Case& c : cases) EXPECT_EQ(PostgresDialect(c.in), c.out) << c.in;
}

TEST(PostgresDialectTest, AnAutoNumberKeyGetsItsTrigger) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"CREATE TABLE [M_UNIT] ([単位NO] INTEGER PRIMARY KEY AUTOINCREMENT, [名称] TEXT)",
       "CREATE TRIGGER \"m_unit.autonumber\" AFTER INSERT OR UPDATE OF \"単位no\" ON \"m_unit\" "
       "FOR EACH ROW EXECUTE FUNCTION velmori_autonumber_follows('単位no')"},
      {"CREATE TABLE IF NOT EXISTS \"It's\" (\"O'K\" INTEGER PRIMARY KEY)",
       "CREATE TRIGGER \"it's.autonumber\" AFTER INSERT OR UPDATE OF \"o'k\" ON \"it's\" "
       "FOR EACH ROW EXECUTE FUNCTION velmori_autonumber_follows('o''k')"},
      // A bare name is the server's in lower case.
      {"CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT)",
       "CREATE TRIGGER \"t.autonumber\" AFTER INSERT OR UPDATE OF ID ON T "
       "FOR EACH ROW EXECUTE FUNCTION velmori_autonumber_follows('id')"},
      {"CREATE TABLE t (n INTEGER, PRIMARY KEY (n))", ""},
      {"CREATE TABLE t (n INTEGER)", ""},
      {"SELECT 1", ""},
  };
  for (const Case& c : cases) {
    // Each statement goes through the same chain: bracketed names become quotes, get folded, and
    // only then are read for the trigger.
    EXPECT_EQ(PostgresAutonumberTrigger(PostgresDialect(TranslateSql(c.in).sql)), c.out) << c.in;
  }
}

}  // namespace
}  // namespace velmori::db
