/*
 * Reads a page's layout from the master database and period rows from the data database, and keeps
 * them on the AutoprintRun so every sheet and file of a run reuses one reading. The Read*
 * functions query directly. The Run* functions wrap them in caches held by the run, and each cache
 * is rebuilt when the run points at another database. ItemColumn and PlacedColumn turn an item's
 * 項目NO into a column: the first throws on a bad number, the second logs the row once and skips it.
 * OpenedDatabase runs before any cache is touched, so an unopened handle fails before anything is
 * read.
 */
#include "autoprint/report_page.h"

#include <map>
#include <utility>

#include "autoprint/print_list.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/log/error_log.h"
#include "platform/base/error.h"

namespace velmori {
namespace {

// Indexed by heading level 0 to 3; kLookups and kHeadingFields must keep the same order, because
// Find searches level i's look-up by kHeadingFields[i].
constexpr const char* kLookups[4] = {tbl::kMajorHeadingList, tbl::kMiddleHeadingList,
                                     tbl::kMinorHeadingList, tbl::kUnitList};
constexpr const char* kHeadingFields[4] = {col::kMajorHeadingNo, col::kMiddleHeadingNo,
                                           col::kMinorHeadingNo, col::kUnitNo};
// Read into PageItem::flags in this order: total, average, maximum, minimum.
constexpr const char* kFlagFields[4] = {col::kTotalFlag, col::kAverageFlag, col::kMaximumFlag,
                                        col::kMinimumFlag};

}  // namespace

int ItemColumn(const PageItem& item, int16_t page) {
  // Built before the checks so both failures name the page, item number and tag; a Null number
  // prints as "Null".
  const std::string where = "page " + std::to_string(page) + ", 項目NO " +
                            (item.number.IsNull() ? "Null" : item.number.AsText()) + " (TAG_ID " +
                            item.tag_id.AsText() + ")";
  if (item.number.IsNull()) {
    throw Failure(err::kTypeMismatch, ProgramName(), "Type mismatch: " + where);
  }
  const int64_t column = item.number.AsInteger();
  // For example, 項目NO 0 or 16 throws, while 1 and 15 are the first and last columns.
  if (column < 1 || column > kItemColumns) {
    throw Failure(err::kSubscriptOutOfRange, ProgramName(),
                  "Subscript out of range: " + where + " is no column from 1 to " +
                      std::to_string(kItemColumns));
  }
  return static_cast<int>(column);
}

std::optional<int> PlacedColumn(AutoprintRun& run, const PageItem& item, int16_t page) {
  try {
    return ItemColumn(item, page);
  } catch (const Failure&) {
    // The run is marked on every skip. Only the log line is deduplicated, and its key includes the
    // page query, so the same page and item under another report kind's query is logged again.
    run.rows_skipped = true;
    const std::string where = "page " + std::to_string(page) + ", 項目NO " +
                              (item.number.IsNull() ? "Null" : item.number.AsText()) + ", TAG_ID " +
                              item.tag_id.AsText();
    // Every sheet and file of the page meets the row; one line tells it.
    if (run.skipped_rows.insert(run.report.page_query + "|" + where).second) {
      WriteErrorLog(kSkippedRowMessage, where);
    }
    return std::nullopt;
  }
}

db::Database& OpenedDatabase(db::Database* database, const char* which) {
  if (database == nullptr) {
    throw Failure(err::kInvalidProcedureCall, ProgramName(),
                  std::string("the ") + which + " database is not open");
  }
  return *database;
}

std::string ReadPageTitle(db::Database& master, const std::string& title_table, int16_t page) {
  auto rows = master.OpenRecordset(RowsWhereSql(title_table, col::kPage),
                                   db::RecordsetType::kSnapshot, {page});
  std::string title;
  if (rows->RecordCount() != 0) {
    rows->MoveFirst();
    title = rows->Field(col::kTitle).AsText();
  }
  rows->Close();
  return title;
}

std::vector<PageItem> ReadPageItems(db::QueryDef& query, int16_t page) {
  // The stored query's parameter is named Set_Date but receives the page number.
  query.SetParameter("Set_Date", db::Value(static_cast<int>(page)));
  auto rows = query.OpenRecordset(db::RecordsetType::kSnapshot);
  std::vector<PageItem> items;
  // MoveFirst is called only on a non-empty set; an empty one relies on Eof to end the loop at
  // once.
  if (rows->RecordCount() != 0) rows->MoveFirst();
  for (; !rows->Eof(); rows->MoveNext()) {
    PageItem item;
    item.number = rows->Field(col::kItemNo);
    item.tag_id = rows->Field(col::kTagId);
    for (int i = 0; i < 4; ++i) item.heading[i] = rows->Field(kHeadingFields[i]);
    item.tag_kind = rows->Field(col::kTagKind);
    item.pattern = rows->Field(col::kPattern);
    item.rollup = rows->Field(col::kRollupKind);
    for (int i = 0; i < 4; ++i) item.flags[i] = rows->Field(kFlagFields[i]);
    items.push_back(std::move(item));
  }
  rows->Close();
  return items;
}

HeadingLookups::HeadingLookups(db::Database& master) {
  for (int i = 0; i < 4; ++i) {
    // Each level's whole look-up stays open for the object's life, and Find searches it in memory.
    sets_[i] = master.OpenRecordset(kLookups[i], db::RecordsetType::kSnapshot);
  }
}

std::string HeadingLookups::Name(int level, const db::Value& number) {
  return Find(level, number).value_or("");
}

std::optional<std::string> HeadingLookups::Find(int level, const db::Value& number) {
  if (level < 0 || level > 3) {
    throw Failure(err::kSubscriptOutOfRange, ProgramName(),
                  "no heading level " + std::to_string(level));
  }
  db::Recordset& set = *sets_[level];
  // A Null number or an empty look-up ends the search before FindFirst.
  if (number.IsNull() || set.RecordCount() == 0) return std::nullopt;
  // The number is converted with AsInteger so the search compares integers whatever type the Value
  // held.
  set.FindFirst(kHeadingFields[level], db::Value(number.AsInteger()));
  if (set.NoMatch()) return std::nullopt;
  return set.Field(col::kHeadingName).AsText();
}

// Run-wide caches keyed by table or query name plus page, so two report kinds asking for the same
// page number keep separate entries.
class PageReads {
 public:
  using Key = std::pair<std::string, int16_t>;  // the table or query, the page
  std::map<Key, std::string> titles;
  std::map<Key, std::vector<PageItem>> items;
  std::map<Key, bool> selected;
  // The stored page queries by name, looked up once: each page only binds
  // its number.
  std::map<std::string, db::QueryDef> queries;
};

namespace {

PageReads& RunPages(AutoprintRun& run, db::Database& master) {
  // A different master drops every cached page read, since the keys do not name the database.
  if (!run.pages || run.pages_master != &master) {
    run.pages = std::make_shared<PageReads>();
    run.pages_master = &master;
  }
  return *run.pages;
}

// What `known` holds for `key`, read with `read` the first time.
template <typename T, typename Read>
const T& Remembered(std::map<PageReads::Key, T>& known, PageReads::Key key, Read read) {
  auto found = known.find(key);
  // read() runs only on a miss; if it throws, nothing is inserted and the next ask reads again.
  if (found == known.end()) found = known.emplace(std::move(key), read()).first;
  return found->second;
}

}  // namespace

const std::string& RunPageTitle(AutoprintRun& run, const std::string& title_table, int16_t page) {
  db::Database& master = OpenedDatabase(run.master, "master");
  return Remembered(RunPages(run, master).titles, {title_table, page},
                    [&] { return ReadPageTitle(master, title_table, page); });
}

const std::vector<PageItem>& RunPageItems(AutoprintRun& run, int16_t page) {
  db::Database& master = OpenedDatabase(run.master, "master");
  const std::string& query = run.report.page_query;
  PageReads& pages = RunPages(run, master);
  return Remembered(pages.items, {query, page}, [&] {
    auto known = pages.queries.find(query);
    // The QueryDef is fetched once per query name; later pages reuse it and only rebind the page.
    if (known == pages.queries.end()) {
      known = pages.queries.emplace(query, master.GetQueryDef(query)).first;
    }
    return ReadPageItems(known->second, page);
  });
}

bool RunPageSelected(AutoprintRun& run, const std::string& print_list, int16_t page) {
  db::Database& master = OpenedDatabase(run.master, "master");
  return Remembered(RunPages(run, master).selected, {print_list, page},
                    [&] { return PageSelected(master, print_list, page); });
}

db::Recordset& RunPeriodRows(AutoprintRun& run, const std::string& table, const std::string& key) {
  db::Database& data = OpenedDatabase(run.data, "data");
  const std::string source = table + "|" + key;
  // Only one period is held: a different table, key or database replaces it, so alternating
  // between two periods rereads each time.
  if (!run.period_rows || run.period_data != &data || run.period_source != source) {
    run.period_rows.reset();  // the earlier period goes before the next is read
    run.period_rows =
        data.OpenRecordset(RowsWhereSql(table, col::kDate), db::RecordsetType::kSnapshot, {key});
    run.period_data = &data;
    run.period_source = source;
    // Counts real readings per table; for example, three pages of the same day leave the count for
    // that table at 1.
    ++run.period_reads[table];
  }
  return *run.period_rows;
}

HeadingLookups& RunHeadings(AutoprintRun& run) {
  db::Database& master = OpenedDatabase(run.master, "master");
  // Rebuilt only when the run's master changes; otherwise the look-ups opened at the first call
  // serve every file.
  if (!run.headings || run.headings_master != &master) {
    run.headings = std::make_shared<HeadingLookups>(master);
    run.headings_master = &master;
  }
  return *run.headings;
}

}  // namespace velmori
