#ifndef VELMORI_AUTOPRINT_REPORT_PAGE_H_
#define VELMORI_AUTOPRINT_REPORT_PAGE_H_

// What every file and sheet of a page reads: from the master database the
// page's title, its items (the rows of the kind's stored page query) and
// the names of their headings and unit; from the data database single
// values.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "autoprint/report_state.h"
#include "core/tags/tag_fields.h"
#include "platform/db/db.h"

namespace velmori {

// One row of a stored page query. The fields are kept as read, so each
// file converts only the ones it uses and a Null elsewhere harms nobody.
struct PageItem {
  db::Value number;                  // 項目NO: its column in a grid file
  db::Value tag_id;                  // TAG_ID
  std::array<db::Value, 4> heading;  // 大項目NO, 中項目NO, 小項目NO, 単位NO
  db::Value tag_kind;                // P種別
  db::Value pattern;                 // 有効桁
  db::Value rollup;                  // 種別
  std::array<db::Value, 4> flags;    // TOTAL_FLG, AVE_FLG, MAX_FLG, MIN_FLG

  int64_t TagId() const { return tag_id.AsInteger(); }
  // Null gives "": the general number form.
  std::string Pattern() const { return pattern.AsText(); }
  // A Null kind is no kind: it is never equal to one.
  bool KindIs(TagKind kind) const { return !tag_kind.IsNull() && tag_kind.AsInteger() == kind; }
};

// The column of an item on a sheet and in a grid-built file: its 項目NO,
// 1 to kItemColumns. Any other number is a fault of the master, a Failure
// (err::kSubscriptOutOfRange; a Null number err::kTypeMismatch) whose text
// names the page, the item and its tag, so the log line says where to look.
inline constexpr int kItemColumns = 15;
int ItemColumn(const PageItem& item, int16_t page);

// The column of an item for a sheet or a grid-built file; nullopt for a
// row whose 項目NO is no column, which is then left out: the rest of the
// page, and every other sheet and file, is made all the same. Such a row
// is logged once per run, with its page, 項目NO and TAG_ID, and the run
// marked as having skipped a row.
inline constexpr char kSkippedRowMessage[] = "項目NOが1-15の範囲外の行を除外しました";
std::optional<int> PlacedColumn(AutoprintRun& run, const PageItem& item, int16_t page);

// The database behind one of the run's handles; a handle the dispatcher
// has not opened is a Failure, as any other database that cannot be read.
db::Database& OpenedDatabase(db::Database* database, const char* which);

// The `Title` of the page's row in `title_table` (日報ページタイトル, ...),
// "" when the page has none.
std::string ReadPageTitle(db::Database& master, const std::string& title_table, int16_t page);

// The rows of a stored page query with Set_Date = page, in the query's
// order.
std::vector<PageItem> ReadPageItems(db::QueryDef& page_query, int16_t page);

// The same three facts of a page, and whether the print list (日報出力ページ,
// 月報出力ページ, 年報出力ページ) holds it, read from the run's master at the
// first ask and kept while the run lasts: every sheet and file of a page
// asks for them, and on a server each reading costs exchanges. A layout
// changed during a run shows from the next run on, as the heading names do.
const std::string& RunPageTitle(AutoprintRun& run, const std::string& title_table, int16_t page);
const std::vector<PageItem>& RunPageItems(AutoprintRun& run, int16_t page);
bool RunPageSelected(AutoprintRun& run, const std::string& print_list, int16_t page);

// The rows of `table` whose DATE is `key` (a day, month or year of
// D_DDAT, D_MDAT or D_YDAT, every tag's row), read from the run's data
// database at the first ask and kept for every sheet and CSV file of the
// run that asks for the same period: read per page, the whole period would
// be read once for each page. One period is kept at a time; asking for
// another reads it in its place.
db::Recordset& RunPeriodRows(AutoprintRun& run, const std::string& table, const std::string& key);

// The four look-ups 大項目情報抽出, 中項目情報抽出, 小項目情報抽出 and
// M_UNITGET, opened together.
class HeadingLookups {
 public:
  explicit HeadingLookups(db::Database& master);

  // The 名称 of heading `level` (0 to 2 the three headings, 3 the unit)
  // numbered `number`; "" for a Null number, a number no row has, or a
  // Null name. The row numbered 1, "none" in the master tables, is a name
  // like any other.
  std::string Name(int level, const db::Value& number);
  // The same, but nullopt when no row has the number: a printed sheet
  // leaves such a field as the layout has it.
  std::optional<std::string> Find(int level, const db::Value& number);

 private:
  std::array<std::unique_ptr<db::Recordset>, 4> sets_;
};

// The look-ups of the run's CSV files, opened on the run's master at the
// first call and kept: the names stand still while the run lasts, every
// file of every page needs them, and on a server each opening costs a
// dozen exchanges.
HeadingLookups& RunHeadings(AutoprintRun& run);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_REPORT_PAGE_H_
