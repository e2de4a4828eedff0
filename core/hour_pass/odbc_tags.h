#ifndef VELMORI_CORE_HOUR_PASS_ODBC_TAGS_H_
#define VELMORI_CORE_HOUR_PASS_ODBC_TAGS_H_

// ODBC tags: a tag whose value of the slot is the first value of the column
// "LXDATA" that its query (QueryTEXT) gives on the outside data source
// named by [ODBC] Name.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/config/config_reads.h"
#include "core/run/aggregation_run.h"
#include "platform/db/db.h"
#include "platform/db/odbc.h"

namespace velmori {

// The column of the query's first row that holds the value.
inline constexpr std::string_view kOdbcValueColumn = "LXDATA";

// The line logged for a tag whose value could not be fetched, before the
// tag's name and the failure's detail.
inline constexpr std::string_view kOdbcFailureMessage = "ODBCデータ取得エラー : TAGNAME = ";

// The data source's name from the configuration, read anew each call.
std::string OdbcSourceName();
inline constexpr KeyList<1> kOdbcSourceKeys = {&keys::kOdbcName};

// How the pass reaches the data source: the limits of each log-on and
// query, and the log-on itself, which tests count or replace.
using OdbcLogOn = std::function<std::unique_ptr<odbc::Connection>(const std::string& source,
                                                                  const odbc::TimeLimits& limits)>;
struct OdbcAccess {
  odbc::TimeLimits limits;
  // Empty: a connection of its own for each tag.
  OdbcLogOn log_on;
};

// Fetches the value of the ODBC tag on which the run's tag cursor stands
// and writes its cell of the run's hour slot; returns with the tag's row of
// `rows` open for writing, not stored. A query without a row, or whose
// value is Null or a text that is no number, gives "". Any failure (the
// source cannot be reached, the query is refused, the column is missing)
// is logged with the tag's name and leaves the cell as it was: one
// unreachable source must not cost the other tags and the roll-ups their
// values. So is a source that does not log on or answer within the limits.
// Each call connects afresh and disconnects before it returns.
// `timed_out_sources`: the sources that did not log on in time earlier in
// the run; a tag of one of them is left as a failed tag without a log-on,
// and a source that does not log on in time now is added.
void OdbcGetTagValue(AggregationRun& run, db::Recordset& rows, bool is_new,
                     const OdbcAccess& access, std::set<std::string>& timed_out_sources);

// The tag-kind pass over every ODBC tag, in tag cursor order. It runs
// before the calculated tags, so formulas see this slot's ODBC values. A
// source that does not log on in time costs the run its wait once: its
// later tags are not tried.
void ProcessOdbcTags(AggregationRun& run, db::Recordset& rows, const OdbcAccess& access = {});

}  // namespace velmori

#endif  // VELMORI_CORE_HOUR_PASS_ODBC_TAGS_H_
