#include "core/hour_pass/odbc_tags.h"

#include <string>

#include "core/config.h"
#include "core/error_log.h"
#include "core/fetched_value_text.h"
#include "core/tag_fields.h"
#include "core/tag_kind_pass.h"
#include "platform/db/odbc.h"
#include "platform/error.h"

namespace velmori {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string OdbcSourceName() { return ReadConfigValue(keys::kOdbcName); }

void OdbcGetTagValue(AggregationRun& run, db::Recordset& rows, bool is_new,
                     const odbc::TimeLimits& limits) {
  const db::Recordset& tag = *run.tag_cursor;
  try {
    const std::string source = OdbcSourceName();
    OpenTagRowForWriting(run, rows, is_new);

    // Both are closed and released on leaving this block, whichever way.
    odbc::Connection connection(source, limits);
    odbc::Result result(connection, TrimBlanks(tag.Field("QueryTEXT").AsText()));
    const std::string text =
        result.Eof()
            ? ""
            : FetchedValueText(result.Field(std::string(kOdbcValueColumn)), PatternOf(tag));
    rows.SetField(SlotField(run.periods.hour_slot), text);
  } catch (const Failure& failure) {
    std::string message(kOdbcFailureMessage);
    message += TagNameOf(tag);
    message += ' ';
    message += FailureDetail(failure);
    WriteErrorLog(message, "", kErrorLogIndex);
  }
}

void ProcessOdbcTags(AggregationRun& run, db::Recordset& rows, const odbc::TimeLimits& limits) {
  RunTagKindPass(run, rows, kOdbcTag, [&limits](AggregationRun& r, db::Recordset& s, bool is_new) {
    OdbcGetTagValue(r, s, is_new, limits);
  });
}

}  // namespace velmori
