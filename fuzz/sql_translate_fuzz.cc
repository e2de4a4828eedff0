// The statements the programs hand to the database layer: translation of
// [names] and #date-times#, the shape of a SELECT, and FindFirst criteria.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/base/error.h"
#include "platform/db/sql_translate.h"

namespace velmori::fuzz {
namespace {

// The "?" of a translated statement that the engine binds: those outside
// quoted text and comments.
size_t Placeholders(const std::string& sql) {
  size_t count = 0;
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == c) {
          // A doubled quote character is an escaped quote inside the text, not its end.
          if (j + 1 < sql.size() && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // With no closing quote, j equals the size, so i passes the end and the loop stops.
      i = j + 1;
    } else if (sql.compare(i, 2, "--") == 0) {
      const size_t e = sql.find('\n', i);
      i = e == std::string::npos ? sql.size() : e + 1;
    } else if (sql.compare(i, 2, "/*") == 0) {
      const size_t e = sql.find("*/", i + 2);
      i = e == std::string::npos ? sql.size() : e + 2;
    } else {
      count += c == '?';
      ++i;
    }
  }
  return count;
}

void RequireSyntaxFailure(const Failure& f) {
  // Any other failure number ends the input as a finding.
  Require(f.number() == err::kDbSyntax, "a statement failed with another number than 3075");
}

void Run(const std::string& statement) {
  // These parameter names are handed to the translation; one of them is not ASCII.
  static const std::vector<std::string> kParameters = {"開始日", "Param"};
  try {
    const db::TranslatedSql t = db::TranslateSql(statement, kParameters);
    Require(Placeholders(t.sql) == t.args.size(),
            "the placeholders of a translation differ from its arguments");
    const db::SelectShape shape = db::AnalyzeSelect(t.sql);
    Require(shape.after_select <= t.sql.size(), "SELECT ends past the statement");
    Require(shape.base_table.empty() || shape.is_select, "a base table of no SELECT");
  } catch (const Failure& f) {
    RequireSyntaxFailure(f);
  }
  // This call sits outside the try on the raw statement, so any throw from it is a finding too.
  const db::SelectShape raw = db::AnalyzeSelect(statement);
  Require(raw.after_select <= statement.size(), "SELECT ends past the statement");
  try {
    const auto fields = db::ParseCriterion(statement);
    Require(!fields.empty(), "a criterion without fields");
  } catch (const Failure& f) {
    RequireSyntaxFailure(f);
  }
  const std::string quoted = db::QuoteName(statement);
  // The trailing "?" is counted only if the quoted name closes its quotes; an unclosed quote
  // swallows it, and a "?" that escaped quoting adds one more.
  Require(Placeholders(quoted + "?") == 1, "a quoted name leaks out of its quotes");
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(std::string(velmori::fuzz::AsText(data, size)));
  return 0;
}
