#ifndef VELMORI_CORE_DATABASES_SHARED_SQL_H_
#define VELMORI_CORE_DATABASES_SHARED_SQL_H_

// Statements that several programs send in the same words, built from the
// names of core/databases/schema_names.h (a fixed one once, on its first use), and
// the joiner that lists names.

#include <initializer_list>
#include <string>

namespace velmori {

// `names` one after another with `separator` between them.
std::string JoinedNames(std::initializer_list<const char*> names, const char* separator);

// Every row of `table` whose `column` equals the one parameter.
std::string RowsWhereSql(const std::string& table, const char* column);

// Every tag of the tag master in TAG order: the tag cursor of a run.
const std::string& AllTagsSql();

// The daily table's rows of a day (parameter: the day's key) ...
const std::string& DayRowsSql();
// ... and of a day and one tag (parameters: the day's key, the TAG_ID).
const std::string& DayRowOfTagSql();

}  // namespace velmori

#endif  // VELMORI_CORE_DATABASES_SHARED_SQL_H_
