// What the copy from a SQLite file onto a server takes of the file: its
// tables' and columns' names, its auto-number counters' names and its
// values, checked against the layout. Whatever is taken must be exactly
// the layout's: no name of the file ever gets into a statement.
//
// Input: one control byte, then lines. Control bit 0 picks the data
// schema (else the master's); bit 1 starts the file's listing with every
// table of the layout and all its columns, so that the lines change a
// listing the check accepts. Lines:
//   T<name>   a table of the file
//   C<name>   a column of the last table (a first table "" when none)
//   S<name>   a counter the file keeps (a row of sqlite_sequence)
//   V<t><k><text>  a value for a column of type t (byte mod 4: TEXT,
//             INTEGER, REAL, DATETIME) of kind k (byte mod 5: Null, an
//             integer, a real number, <text> as it is, a date-time)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/databases/schema.h"
#include "core/databases/server_copy_check.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/error.h"
#include "platform/db/db_value.h"
#include "platform/text/datetime.h"

namespace velmori::fuzz {
namespace {

bool SameLayout(const TableLayout& a, const TableLayout& b) {
  if (a.name != b.name || a.autonumber_key != b.autonumber_key) return false;
  if (a.fields.size() != b.fields.size()) return false;
  for (size_t k = 0; k < a.fields.size(); ++k) {
    if (a.fields[k].name != b.fields[k].name || a.fields[k].type != b.fields[k].type ||
        a.fields[k].not_null != b.fields[k].not_null) {
      return false;
    }
  }
  return true;
}

bool EnginesOwn(const std::string& name) {
  return ServerName(name.substr(0, 7)) == "sqlite_" || ServerName(name) == "_querydefs";
}

void RequireDocumentedFailure(const Failure& f) {
  Require(f.number() == err::kDbTableNotFound || f.number() == err::kDbItemNotFound ||
              f.number() == err::kDbGeneric,
          "the check failed with a number it does not give");
}

// The tables taken are the layout's own, once each, one for each table the
// file lists under a name the engines take for it.
void CheckTables(const std::string& schema, const std::vector<FileTable>& file,
                 const std::vector<std::string>& counters) {
  const std::vector<TableLayout> layout = SchemaTables(schema);
  std::vector<TableLayout> taken;
  try {
    taken = TablesToCopy(schema, file, "fuzz.mdb", "fuzz");
  } catch (const Failure& f) {
    RequireDocumentedFailure(f);
    return;
  }
  std::vector<const FileTable*> listed;
  for (const FileTable& t : file) {
    if (!EnginesOwn(t.name)) listed.push_back(&t);
  }
  Require(taken.size() == listed.size(), "a table of the file was taken twice or not at all");
  for (size_t k = 0; k < taken.size(); ++k) {
    const auto own = std::find_if(layout.begin(), layout.end(),
                                  [&](const TableLayout& t) { return SameLayout(t, taken[k]); });
    Require(own != layout.end(), "a table was taken that is not the layout's");
    Require(ServerName(taken[k].name) == ServerName(listed[k]->name),
            "a table was taken under another name");
    Require(listed[k]->columns.size() == taken[k].fields.size(),
            "a table was taken without every column of the layout, or with more");
    for (const std::string& column : listed[k]->columns) {
      Require(std::any_of(
                  taken[k].fields.begin(), taken[k].fields.end(),
                  [&](const db::FieldDef& f) { return ServerName(f.name) == ServerName(column); }),
              "a table was taken with a column the layout does not have");
    }
    for (size_t j = 0; j < k; ++j) {
      Require(taken[j].name != taken[k].name, "a table was taken twice");
    }
  }
  const std::vector<std::string> interval = IntervalTableNames();
  for (const TableLayout& t : layout) {
    const bool optional = schema == kDataSchema &&
                          std::find(interval.begin(), interval.end(), t.name) != interval.end();
    const bool in = std::any_of(taken.begin(), taken.end(),
                                [&](const TableLayout& x) { return x.name == t.name; });
    Require(in || optional, "a file without a table of the layout was taken");
  }
  for (const std::string& name : counters) {
    try {
      const TableLayout& t = CounterTable(taken, name, "fuzz.mdb", "fuzz");
      Require(!t.autonumber_key.empty() && ServerName(t.name) == ServerName(name),
              "a counter was taken for a table without an auto-number or of another name");
      Require(std::any_of(layout.begin(), layout.end(),
                          [&](const TableLayout& x) { return SameLayout(x, t); }),
              "a counter was taken for a table that is not the layout's");
    } catch (const Failure& f) {
      Require(f.number() == err::kDbTableNotFound, "a counter failed with another number");
    }
  }
}

void CheckValue(std::string_view line) {
  static const char* const kTypes[] = {"TEXT", "INTEGER", "REAL", "DATETIME"};
  if (line.size() < 2) return;
  const std::string type = kTypes[static_cast<unsigned char>(line[0]) % 4];
  const std::string text(line.substr(2));
  db::Value value;
  switch (static_cast<unsigned char>(line[1]) % 5) {
    case 0: break;
    case 1: value = db::Value(static_cast<int64_t>(std::hash<std::string>()(text))); break;
    case 2: value = db::Value(static_cast<double>(text.size()) / 3); break;
    case 3: value = db::Value(text); break;
    default: {
      DateTime t;
      if (!ParseDateTime(text, &t)) return;
      value = db::Value(t);
    }
  }
  if (!ValueRefusal(value, type).empty()) return;
  const bool holds =
      value.IsNull() ||
      (type == "TEXT" && value.IsText() && value.TextView().find('\0') == std::string_view::npos) ||
      (type == "INTEGER" && value.IsInteger()) ||
      (type == "REAL" && (value.IsInteger() || value.IsDouble())) ||
      (type == "DATETIME" && value.IsDateTime());
  Require(holds, "a value was taken that its column cannot hold as it is");
}

void Run(std::string_view input) {
  if (input.empty()) return;
  const auto control = static_cast<unsigned char>(input[0]);
  const std::string schema = (control & 1) != 0 ? kDataSchema : kMasterSchema;
  std::vector<FileTable> file;
  if ((control & 2) != 0) {
    for (const TableLayout& t : SchemaTables(schema)) {
      FileTable listed{t.name, {}};
      for (const db::FieldDef& f : t.fields) listed.columns.push_back(f.name);
      file.push_back(listed);
    }
  }
  std::vector<std::string> counters;
  std::string_view rest = input.substr(1);
  while (!rest.empty()) {
    const size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.empty()) continue;
    const std::string name(line.substr(1));
    switch (line[0]) {
      case 'T': file.push_back({name, {}}); break;
      case 'C':
        if (file.empty()) file.push_back({"", {}});
        file.back().columns.push_back(name);
        break;
      case 'S': counters.push_back(name); break;
      case 'V': CheckValue(line.substr(1)); break;
      default: break;
    }
  }
  CheckTables(schema, file, counters);
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(velmori::fuzz::AsText(data, size));
  return 0;
}
