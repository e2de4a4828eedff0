#ifndef VELMORI_PLATFORM_SQL_TRANSLATE_H_
#define VELMORI_PLATFORM_SQL_TRANSLATE_H_

// Statements as the programs write them ([bracketed] names, #date-time#
// literals) turned into statements the engine runs. Pure text work, kept
// apart so every form can be tested without a database.

#include <string>
#include <utility>
#include <vector>

#include "platform/db/db_value.h"
#include "platform/text/datetime.h"

namespace velmori::db {

// What one "?" of a translated statement is bound to.
struct SqlArg {
  enum class Kind {
    kPositional,  // the caller's index-th value ("?" in the statement)
    kDateTime,    // a #date-time# literal of the statement
    kParameter,   // a named parameter of a stored query ([Name])
  };
  Kind kind = Kind::kPositional;
  int index = 0;
  DateTime time;
  std::string name;

  friend bool operator==(const SqlArg&, const SqlArg&) = default;
};

struct TranslatedSql {
  std::string sql;
  std::vector<SqlArg> args;  // one per "?" of sql, in order
};

// [name] becomes "name", or a "?" bound to the parameter when name is one of
// parameter_names (compared without regard to case); #date-time# becomes a
// "?" bound to that date-time; "?" stays a positional placeholder. Text in
// single quotes, "quoted" names and comments pass through untouched. A date
// literal that is no date, or an unterminated literal, fails with
// err::kDbSyntax (3075, a syntax error in the statement).
TranslatedSql TranslateSql(const std::string& statement,
                           const std::vector<std::string>& parameter_names = {});

// The shape of a translated SELECT that decides whether a dynaset over it
// can write: one table after FROM, no join, grouping, DISTINCT or compound.
struct SelectShape {
  bool is_select = false;   // starts with SELECT (or WITH)
  std::string base_table;   // empty when the rows cannot be written back
  size_t after_select = 0;  // offset just after the SELECT keyword
};
SelectShape AnalyzeSelect(const std::string& translated_sql);

// A FindFirst criterion: "FIELD = value [AND FIELD = value ...]" with
// numbers, 'texts' and #date-times#. Anything else fails with
// err::kDbSyntax (3075).
std::vector<std::pair<std::string, Value>> ParseCriterion(const std::string& criterion);

// "name" with inner quotes doubled: a name the engine takes as it is.
std::string QuoteName(const std::string& name);

// A translated statement (or one the layer made) as a PostgreSQL server
// runs it: "quoted" names folded to lower case (ASCII letters), as the
// server folds bare ones, so that names match without regard to case as
// they do in a SQLite file; each "?" becomes $1, $2, ... Text in single
// quotes and comments pass through untouched. A CREATE TABLE takes the
// server's column types for the file's (INTEGER, REAL, DATETIME, TEXT; an
// INTEGER PRIMARY KEY numbered by the server) and the hidden key
// velmori_rowid.
std::string PostgresDialect(const std::string& sql);

// For a CREATE TABLE as PostgresDialect gives it whose key the server
// numbers: the trigger that moves the key's counter past a key a row is
// given explicitly (an insert of key 1, a copied table), so the next row
// the server numbers never meets it, as in a SQLite file. "" for any other
// statement. The trigger calls velmori_autonumber_follows() of the schema.
std::string PostgresAutonumberTrigger(const std::string& dialect);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_SQL_TRANSLATE_H_
