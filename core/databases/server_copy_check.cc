/*
 * Decides, from names and values alone, what a copy from a SQLite file onto a server takes.
 * TablesToCopy matches each table the file lists to the schema's layout, and CheckColumns does the
 * same for that table's columns. Both mark matches in a seen vector indexed like the layout. An
 * unknown name, a second match of one entry, or an entry left unmatched each throw a Failure
 * naming it. CounterTable and ValueRefusal check auto-number counters and single values.
 */
#include "core/databases/server_copy_check.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/base/quoted_text.h"
#include "platform/db/db_catalog.h"
#include "platform/text/same_name.h"

namespace velmori {
namespace {

bool IsInterval(const std::string& table) {
  // The interval table list is built again on every call.
  const std::vector<std::string> interval = IntervalTableNames();
  return std::find(interval.begin(), interval.end(), table) != interval.end();
}

// Names the file gave are shown between quotes, cut short: any text may
// be one.
std::string Quoted(const std::string& name) { return QuotedText(name); }

// The layout's columns of `table` as the file lists them.
void CheckColumns(const TableLayout& table, const FileTable& listed, const std::string& path,
                  const char* source) {
  std::vector<bool> seen(table.fields.size(), false);
  for (const std::string& column : listed.columns) {
    const auto it = std::find_if(table.fields.begin(), table.fields.end(),
                                 [&](const db::FieldDef& f) { return SameName(f.name, column); });
    if (it == table.fields.end()) {
      throw Failure(err::kDbItemNotFound, source,
                    "the table " + table.name + " of " + path + " holds the column " +
                        Quoted(column) + ", which the installation's " + table.name +
                        " does not have");
    }
    const size_t k = static_cast<size_t>(it - table.fields.begin());
    // Two file columns that SameName ties to the same layout column count as a column listed
    // twice.
    if (seen[k]) {
      throw Failure(err::kDbGeneric, source,
                    "the table " + table.name + " of " + path + " lists the column " +
                        Quoted(column) + " twice");
    }
    seen[k] = true;
  }
  // Any layout column that no file column matched is missing from the file.
  for (size_t k = 0; k < seen.size(); ++k) {
    if (!seen[k]) {
      throw Failure(
          err::kDbItemNotFound, source,
          "the table " + table.name + " of " + path + " lacks the column " + table.fields[k].name);
    }
  }
}

}  // namespace

std::string ServerName(std::string name) { return FoldedName(name); }

std::vector<TableLayout> TablesToCopy(const std::string& schema, const std::vector<FileTable>& file,
                                      const std::string& path, const char* source) {
  const std::vector<TableLayout> layout = SchemaTables(schema);
  std::vector<bool> seen(layout.size(), false);
  std::vector<TableLayout> copied;
  for (const FileTable& listed : file) {
    // Layer tables are skipped before matching, so they are neither refused nor copied.
    if (db::IsLayerTable(listed.name)) continue;
    const auto it = std::find_if(layout.begin(), layout.end(), [&](const TableLayout& t) {
      return SameName(t.name, listed.name);
    });
    if (it == layout.end()) {
      throw Failure(err::kDbTableNotFound, source,
                    path + " holds the table " + Quoted(listed.name) + ", which the " + schema +
                        " database of an installation does not have");
    }
    const size_t k = static_cast<size_t>(it - layout.begin());
    if (seen[k]) {
      throw Failure(err::kDbGeneric, source,
                    path + " lists the table " + Quoted(listed.name) + " twice");
    }
    seen[k] = true;
    CheckColumns(*it, listed, path, source);
    // The layout's entry is kept rather than the file's names, so statements use only layout
    // names. The result follows the file's order.
    copied.push_back(*it);
  }
  for (size_t k = 0; k < layout.size(); ++k) {
    // An interval table may be absent only in a data schema; the master schema needs every table.
    if (!seen[k] && !(schema == kDataSchema && IsInterval(layout[k].name))) {
      throw Failure(
          err::kDbTableNotFound, source,
          path + " lacks the table " + layout[k].name + " of the " + schema + " database");
    }
  }
  return copied;
}

const TableLayout& CounterTable(const std::vector<TableLayout>& tables, const std::string& name,
                                const std::string& path, const char* source) {
  for (const TableLayout& t : tables) {
    // A table without an auto-number key never matches, even by name.
    if (!t.autonumber_key.empty() && SameName(t.name, name)) return t;
  }
  throw Failure(err::kDbTableNotFound, source,
                path + " keeps an auto-number counter for " + Quoted(name) +
                    ", which is no table of it with an auto-number");
}

std::string ValueRefusal(const db::Value& value, const std::string& type) {
  if (value.IsNull()) return "";
  // Any value that is not Null, text, integer or real is described as a date-time.
  const char* kind = value.IsText()      ? "a text"
                     : value.IsInteger() ? "an integer"
                     : value.IsDouble()  ? "a real number"
                                         : "a date-time";
  if (type == "TEXT") {
    if (!value.IsText()) return std::string(kind);
    if (value.TextView().find('\0') != std::string_view::npos) return "a text with a NUL byte";
    return "";
  }
  if (type == "INTEGER") return value.IsInteger() ? "" : kind;
  // An integer 3 fits REAL, while a real number 3.5 in an INTEGER column is refused as "a real
  // number".
  if (type == "REAL") return value.IsInteger() || value.IsDouble() ? "" : kind;
  if (type == "DATETIME") return value.IsDateTime() ? "" : kind;
  // An unknown type refuses every non-Null value.
  return "a value for a column of the type " + type;
}

}  // namespace velmori
