#include "core/hour_pass/excel_tags.h"

#include <optional>
#include <system_error>

#include "core/config/config.h"
#include "core/config/config_path.h"
#include "core/config/install_names.h"
#include "core/databases/schema_names.h"
#include "core/log/error_log.h"
#include "core/log/notice.h"
#include "core/passes/tag_kind_pass.h"
#include "core/tags/tag_fields.h"
#include "core/values/value_text.h"
#include "platform/base/error.h"
#include "platform/db/db_empty_field.h"
#include "platform/process/program_folder.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/text/blanks.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// CellName as stored; "" for Null.
std::string CellNameOf(const db::Recordset& tag) {
  const db::Value v = tag.Field(col::kExcelCell);
  return v.IsNull() ? std::string() : v.AsText();
}

bool IsInputTag(const db::Recordset& tag) {
  const db::Value v = tag.Field(col::kExcelFlag);
  return !db::IsEmptyField(v) && v.AsDouble() == 1;
}

// Leaves the cursor on the first input tag; false when there is none.
bool SeekFirstInputTag(db::Recordset& tag) {
  for (tag.MoveFirst(); !tag.Eof(); tag.MoveNext()) {
    if (IsInputTag(tag)) return true;
  }
  return false;
}

void LogLinkFailure(const ExcelLinkOptions& options, std::string_view message,
                    std::string_view cell_name, const Failure& failure) {
  std::string line = options.log_prefix;
  line += message;
  line += TrimBlanks(cell_name);
  line += ' ';
  line += FailureDetail(failure);
  WriteErrorLog(line, "", kErrorLogIndex);
}

void DeleteWorkCopy(const fs::path& copy) {
  std::error_code ec;
  if (!fs::exists(copy, ec)) return;
  if (!fs::remove(copy, ec) || ec) {
    throw Failure(err::kPermissionDenied, ProgramName(),
                  "Cannot delete the work copy '" + copy.string() + "': " + ec.message());
  }
}

// The slot value of one input tag, written into its named cell when it
// has a row, a cell name and a valid value.
void WriteInputCell(const AggregationRun& run, db::Recordset& rows, const ExcelLinkOptions& options,
                    Worksheet& sheet) {
  const db::Recordset& tag = *run.tag_cursor;
  if (!FindPeriodRow(rows, TagIdOf(tag))) return;
  const std::string cell_name = CellNameOf(tag);
  if (cell_name.empty()) return;
  const db::Value v = rows.Field(SlotField(run.periods.hour_slot));
  if (db::IsEmptyField(v)) return;
  const std::string text = v.AsText();
  if (text == kInvalidValueText) return;
  if (options.write_stored_text) {
    sheet.SetText(cell_name, text);
  } else {
    sheet.SetNumber(cell_name, ReadCellValue(text));
  }
}

// The number a result cell gives: an empty cell (or blanks) is 0, a text
// counts when it is a number; anything else is a type mismatch.
double ResultNumber(const CellValue& value, std::string_view cell_name) {
  switch (value.kind) {
    case CellValue::Kind::kEmpty: return 0;
    case CellValue::Kind::kNumber: return value.number;
    case CellValue::Kind::kText: {
      const std::string_view text = TrimBlanks(value.text);
      if (text.empty()) return 0;
      if (IsNumeric(text)) return ToDouble(text);
      break;
    }
    case CellValue::Kind::kError: break;
  }
  throw Failure(
      err::kTypeMismatch, ProgramName(),
      "The cell '" + std::string(cell_name) + "' holds '" + value.text + "', not a number.");
}

}  // namespace

std::string ExcelResultText(const CellValue& value, std::string_view cell_name,
                            std::string_view pattern) {
  return FormatValueText(ResultNumber(value, cell_name), pattern);
}

std::string LinkWorkbookName() { return ReadConfigValue(keys::kExcelFileName); }

fs::path LinkWorkbookPath(std::string_view workbook_name) {
  return ResolveConfigPath(workbook_name, ProgramFolder() / install::kFormatFolder);
}

fs::path LinkWorkCopyPath(std::string_view workbook_name) {
  return ProgramFolder() / install::kFormatFolder /
         (install::kWorkCopyPrefix + std::string(workbook_name));
}

void PrepareExcelLink(const AggregationRun& run) {
  db::Recordset& tags = *run.tag_cursor;
  bool input = false, result = false;
  try {
    const TagColumns columns(tags);
    const int flag = tags.FieldIndex(col::kExcelFlag);
    for (tags.MoveFirst(); !tags.Eof() && !input; tags.MoveNext()) {
      const db::Value& v = tags.Field(flag);
      input = input || (!db::IsEmptyField(v) && v.AsDouble() == 1);
      result = result || columns.Kind(tags) == kExcelResultTag;
    }
  } catch (const Failure&) {
    // A field the passes cannot read either: they say so themselves.
    return;
  }
  if (!input && !result) return;
  if (!OfficeInstalled()) {
    // Every hour of a run would say the same.
    static bool told = false;
    if (!told) WriteErrorLog(kNoOfficeMessage, OfficeProgramPath(), kErrorLogIndex);
    told = true;
    return;
  }
  // The writing pass opens the link workbook when it has input tags (and
  // deletes the work copy first); else the result tags open the work copy.
  const std::string name = LinkWorkbookName();
  std::error_code ec;
  if (input ? fs::exists(LinkWorkbookPath(name), ec)
            : result && fs::exists(LinkWorkCopyPath(name), ec)) {
    PrepareOffice();
  }
}

void WriteExcelInputTags(AggregationRun& run, db::Recordset& rows,
                         const ExcelLinkOptions& options) {
  const std::string name = LinkWorkbookName();
  db::Recordset& tag = *run.tag_cursor;
  if (!SeekFirstInputTag(tag)) return;

  // The cell name the log line gives: that of the input tag at hand.
  std::string cell_name = CellNameOf(tag);
  std::optional<Workbook> book;
  try {
    DeleteWorkCopy(LinkWorkCopyPath(name));
    const fs::path workbook = LinkWorkbookPath(name);
    std::error_code ec;
    if (!fs::exists(workbook, ec)) {
      ShowBatchNotice(kNoLinkWorkbookMessage);
      return;
    }
    book = Workbook::Open(workbook);
    Worksheet sheet = book->Sheet(kExcelSheetName);
    for (tag.MoveFirst(); !tag.Eof(); tag.MoveNext()) {
      if (!IsInputTag(tag)) continue;
      cell_name = CellNameOf(tag);
      if (rows.RecordCount() == 0) continue;
      WriteInputCell(run, rows, options, sheet);
    }
    // Past the last input tag no tag is at hand.
    cell_name.clear();
    book->Recalculate();
    book->SaveAs(LinkWorkCopyPath(name));
    book->Close();
  } catch (const Failure& failure) {
    LogLinkFailure(options, kExcelWriteFailure, cell_name, failure);
    // Whatever failed, no office may be left holding the workbook.
    if (book) book->Close();
    ShutDownOffice();
  }
}

void ReadExcelResultTag(AggregationRun& run, db::Recordset& rows, bool is_new,
                        ExcelResultPass& pass) {
  const std::string name = LinkWorkbookName();
  const db::Recordset& tag = *run.tag_cursor;
  const std::string cell_name = CellNameOf(tag);
  if (pass.work_copy_unusable) {
    OpenTagRowForWriting(run, rows, is_new);
    return;
  }
  const fs::path copy = LinkWorkCopyPath(name);
  std::error_code ec;
  if (!fs::exists(copy, ec)) {
    // Told once: every result tag of the pass would say the same.
    ShowBatchNotice(kNoWorkCopyMessage);
    pass.work_copy_unusable = true;
    OpenTagRowForWriting(run, rows, is_new);
    return;
  }

  std::optional<Workbook> book;
  std::optional<Worksheet> sheet;
  try {
    book = Workbook::Open(copy);
    sheet = book->Sheet(kExcelSheetName);
  } catch (const Failure& failure) {
    LogLinkFailure(pass.options, kExcelReadFailure, cell_name, failure);
    if (book) book->Close();
    ShutDownOffice();
    pass.work_copy_unusable = true;
    OpenTagRowForWriting(run, rows, is_new);
    return;
  }

  OpenTagRowForWriting(run, rows, is_new);
  if (!cell_name.empty()) {
    try {
      const CellValue cell = sheet->Read(cell_name);
      rows.SetField(SlotField(run.periods.hour_slot),
                    ExcelResultText(cell, cell_name, PatternOf(tag)));
    } catch (const Failure& failure) {
      // One bad cell costs only its own tag.
      LogLinkFailure(pass.options, kExcelReadFailure, cell_name, failure);
    }
  }
  book->Close();
}

void ProcessExcelResultTags(AggregationRun& run, db::Recordset& rows,
                            const ExcelLinkOptions& options) {
  // The roll-ups that follow need no office: it ends while they run.
  struct OfficeEnd {
    ~OfficeEnd() { EndOfficeInBackground(); }
  } office_end;
  ExcelResultPass pass{options};
  RunTagKindPass(run, rows, kExcelResultTag,
                 [&pass](AggregationRun& r, db::Recordset& set, bool is_new) {
                   ReadExcelResultTag(r, set, is_new, pass);
                 });
}

}  // namespace velmori
