#include "core/hour_pass/odbc_tags.h"

#include <string>

#include "core/config/config.h"
#include "core/databases/schema_names.h"
#include "core/log/error_log.h"
#include "core/passes/tag_kind_pass.h"
#include "core/tags/tag_fields.h"
#include "core/values/fetched_value_text.h"
#include "platform/base/error.h"
#include "platform/db/odbc.h"
#include "platform/text/blanks.h"

namespace velmori {
std::string OdbcSourceName() { return ReadConfigValue(keys::kOdbcName); }

void OdbcGetTagValue(AggregationRun& run, db::Recordset& rows, bool is_new,
                     const OdbcAccess& access, std::set<std::string>& timed_out_sources) {
  const db::Recordset& tag = *run.tag_cursor;
  try {
    const std::string source = OdbcSourceName();
    OpenTagRowForWriting(run, rows, is_new);

    // Another wait would only cost the hour another limit (and perhaps leave
    // another log-on waiting): a source that did not answer in time, at its
    // log-on or to a query, stays away for the rest of the run.
    if (timed_out_sources.contains(source)) {
      throw Failure(err::kDbGeneric, std::string(odbc::kFailureSource),
                    "the data source \"" + source +
                        "\" did not answer in time earlier in this run and is not tried again");
    }
    std::string text;
    try {
      // Both are closed and released on leaving this block, whichever way.
      std::unique_ptr<odbc::Connection> connection =
          access.log_on ? access.log_on(source, access.limits)
                        : std::make_unique<odbc::Connection>(source, access.limits);
      odbc::Result result(*connection, TrimBlanks(tag.Field(col::kOdbcQuery).AsText()));
      if (!result.Eof()) {
        text = FetchedValueText(result.Field(std::string(kOdbcValueColumn)), PatternOf(tag));
      }
    } catch (const odbc::TimedOut&) {
      timed_out_sources.insert(source);
      throw;
    }
    rows.SetField(SlotField(run.periods.hour_slot), text);
  } catch (const Failure& failure) {
    std::string message(kOdbcFailureMessage);
    message += TagNameOf(tag);
    message += ' ';
    message += FailureDetail(failure);
    WriteErrorLog(message, "", kErrorLogIndex);
  }
}

void ProcessOdbcTags(AggregationRun& run, db::Recordset& rows, const OdbcAccess& access) {
  std::set<std::string> timed_out_sources;
  RunTagKindPass(run, rows, kOdbcTag, [&](AggregationRun& r, db::Recordset& s, bool is_new) {
    OdbcGetTagValue(r, s, is_new, access, timed_out_sources);
  });
}

}  // namespace velmori
