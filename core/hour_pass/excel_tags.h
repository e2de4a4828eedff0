#ifndef VELMORI_CORE_HOUR_PASS_EXCEL_TAGS_H_
#define VELMORI_CORE_HOUR_PASS_EXCEL_TAGS_H_

// EXCEL link tags: the slot's values of the input tags (ExFlg 1) go into
// their named cells on the sheet "Ledrix" of the link workbook, which is
// saved as the work copy; the result tags (kExcelResultTag) then take the
// values that the workbook's formulas computed from the work copy's cells.
//
// Both files lie in LX_Format beneath the program folder: the link
// workbook named by [EXCEL] FileName ("Format.xls" when empty), the work
// copy named "work" and the same name. The link workbook is never written.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/config/config_reads.h"
#include "core/run/aggregation_run.h"
#include "platform/db/db.h"
#include "platform/spreadsheet/spreadsheet.h"

namespace velmori {

inline constexpr std::string_view kExcelSheetName = "Ledrix";
inline constexpr std::string_view kNoLinkWorkbookMessage =
    "EXCELフォーマットファイルがありません。";
inline constexpr std::string_view kNoWorkCopyMessage = "書込済みEXCELファイルがありません。";
inline constexpr std::string_view kExcelWriteFailure = "EXCEL書込データエラー : CellName=";
inline constexpr std::string_view kExcelReadFailure = "EXCEL読込データエラー : CellName=";
// Logged once per run that has link tags when the office is not installed,
// with the office's program as its value.
inline constexpr std::string_view kNoOfficeMessage =
    "EXCELﾘﾝｸﾀｸﾞにはLibreOffice(libreoffice-calc-nogui)が必要です。ｲﾝｽﾄｰﾙされていません";

// What differs between the programs that link tags to the workbook.
struct ExcelLinkOptions {
  // The hourly run writes an input tag's stored text as a number; the
  // current-point run writes the text as it is.
  bool write_stored_text = false;
  // Put before the log texts, so the lines tell which program failed
  // ("現時点" for the current-point run).
  std::string log_prefix;
};

// The workbook's file name from the configuration, read anew each call.
std::string LinkWorkbookName();
inline constexpr KeyList<1> kLinkWorkbookKeys = {&keys::kExcelFileName};
// The workbook in LX_Format beneath the program folder, or where an
// absolute name says.
std::filesystem::path LinkWorkbookPath(std::string_view workbook_name);
std::filesystem::path LinkWorkCopyPath(std::string_view workbook_name);

// Starts the office in the background when the link passes of the run will
// need it (input tags and the link workbook, or result tags alone and the
// work copy), so that it comes up while the hour's other tags are
// aggregated. A run with link tags and no office installed logs so, once.
void PrepareExcelLink(const AggregationRun& run);

// Writes the input tags' cells of the run's hour slot into the link
// workbook and saves it as a fresh work copy. Without input tags nothing
// happens, and an earlier work copy stays. Otherwise the earlier copy is
// deleted first; a missing link workbook is told in a message box. Any
// other failure ends the pass with one log line naming the cell of the
// input tag at which it happened (none after the last tag): no copy is
// saved then. Failures never leave the routine.
//
// A successful pass leaves the office running for the result pass;
// ProcessExcelResultTags ends it.
void WriteExcelInputTags(AggregationRun& run, db::Recordset& rows,
                         const ExcelLinkOptions& options = {});

// What the result pass has learnt of the work copy so far.
struct ExcelResultPass {
  ExcelLinkOptions options;
  // The work copy was missing or could not be opened: the tags after it
  // keep their cells without trying again.
  bool work_copy_unusable = false;
};

// The slot text a result tag takes from its cell as the office read it,
// formatted with the tag's pattern: an empty cell (or one of blanks) gives
// 0, a text counts when it is a number. A text that is no number and a
// formula's error are a type-mismatch Failure naming the cell; a number
// beyond the double range an overflow Failure.
std::string ExcelResultText(const CellValue& value, std::string_view cell_name,
                            std::string_view pattern);

// Reads the result cell of the tag on which the run's tag cursor stands
// from the work copy and writes its slot cell, formatted with the tag's
// pattern (an empty cell gives 0); returns with the tag's row open for
// writing, not stored. A tag without a cell name, a cell that is no
// number (logged), and a missing or unopenable work copy (told once per
// pass) leave the slot cell as it was.
void ReadExcelResultTag(AggregationRun& run, db::Recordset& rows, bool is_new,
                        ExcelResultPass& pass);

// The tag-kind pass over the result tags. It ends the office, however
// it ends itself, so no office outlives the link passes of a run.
void ProcessExcelResultTags(AggregationRun& run, db::Recordset& rows,
                            const ExcelLinkOptions& options = {});

}  // namespace velmori

#endif  // VELMORI_CORE_HOUR_PASS_EXCEL_TAGS_H_
