/*
 * Builds SQL text from schema names. The fixed statements live in function-local statics, built
 * once on the first call and returned by reference after that.
 */
#include "core/databases/shared_sql.h"

#include "core/databases/schema_names.h"

namespace velmori {

// An empty list gives an empty string, and a single name gets no separator.
std::string JoinedNames(std::initializer_list<const char*> names, const char* separator) {
  std::string joined;
  bool first = true;
  for (const char* name : names) {
    if (!first) joined += separator;
    joined += name;
    first = false;
  }
  return joined;
}

std::string RowsWhereSql(const std::string& table, const char* column) {
  return "SELECT * FROM " + table + " WHERE " + column + " = ?";
}

const std::string& AllTagsSql() {
  static const std::string sql =
      std::string("SELECT * FROM ") + tbl::kTagMaster + " ORDER BY " + col::kTag;
  return sql;
}

const std::string& DayRowsSql() {
  static const std::string sql = RowsWhereSql(tbl::kDays, col::kDate);
  return sql;
}

const std::string& DayRowOfTagSql() {
  // Built from DayRowsSql, so it changes whenever that does.
  static const std::string sql = DayRowsSql() + " AND " + col::kTagId + " = ?";
  return sql;
}

}  // namespace velmori
