#include "settings/print_storage.h"

#include "platform/print/print_output.h"
#include "settings/error_notice.h"
#include "settings/key_registration.h"

namespace velmori {
namespace {

using S = PrintStorageState;
using Row = KeyRow<S>;
using namespace keys;

// The retention lists, the paper size and the printing hour must hold a
// choice: the hourly runs fail on an empty retention, autoprint has no
// paper for an empty size, and velmori-units refuses to schedule the
// printing run without an hour. A key that is missing shows the longest retention, which purges
// nothing a shorter one would keep, and A4; a stored value the list does
// not offer shows no choice, so that registering never changes it unasked.
// The hour and the three reports stand in rows of their own, which the
// form lays out.
// clang-format off
const Row kKeys[] = {
    {.config = &kDataRetentionYears, .label = "保存年数",
     .field = &S::keep_years, .shown = Shown::kEntry, .choice_required = true,
     .control = {.kind = ControlKind::kList,
                 .face = {"cmbDbSave", "", "帳票データの保存年数を選択します。"},
                 .grid = kStorageGrid, .row = 0, .column = 1, .before = "保存年数"}},
    {.config = &kPrintSize, .label = "用紙ｻｲｽﾞ",
     .field = &S::paper_size, .shown = Shown::kEntry, .choice_required = true,
     .control = {.kind = ControlKind::kList, .face = {"cmbPrintSize", "", "用紙サイズを選択します。"},
                 .grid = kPrintingGrid, .row = 1, .column = 1, .before = "用紙ｻｲｽﾞ"}},
    {.config = &kScheduledPrinting, .label = "定時刻印刷",
     .field = &S::timed_print, .shown = Shown::kOffWhenZero,
     .control = {.kind = ControlKind::kOptionPair, .face = {"Option4", "定時刻印刷する", ""},
                 .second = {"Option3", "定時刻印刷しない", ""},
                 .grid = kPrintingGrid, .row = 2, .column = 0}},
    {.config = &kScheduledPrintHour, .label = "時間",
     .field = &S::print_hour, .shown = Shown::kEntry, .choice_required = true,
     .control = {.kind = ControlKind::kList, .face = {"cmbTeijikoku", "", "時間を選択します。"}}},
    {.config = &kBackUpDbFlg, .label = "ﾊﾞｯｸｱｯﾌﾟ",
     .field = &S::backup_enabled, .shown = Shown::kOffWhenZero,
     .control = {.kind = ControlKind::kOptionPair, .face = {"Option1", "ﾊﾞｯｸｱｯﾌﾟする", ""},
                 .second = {"Option2", "ﾊﾞｯｸｱｯﾌﾟしない", ""},
                 .grid = kStorageGrid, .row = 1, .column = 0}},
    {.config = &kBackupRetentionYears, .label = "ﾊﾞｯｸｱｯﾌﾟ保存年数",
     .field = &S::backup_keep_years, .shown = Shown::kEntry,
     .choice_required = true,
     .control = {.kind = ControlKind::kList,
                 .face = {"cmbBackDbSave", "", "帳票データのバックアップ保存年数を選択します。"},
                 .grid = kStorageGrid, .row = 2, .column = 1, .before = "ﾊﾞｯｸｱｯﾌﾟ保存年数"}},
    {.config = &kBackUpDbName, .label = "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ名",
     .field = &S::backup_path, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox,
                 .face = {"txtBackDbPath", "", "バックアップファイル名称をフルパスで指定します。"},
                 .grid = kStorageGrid, .row = 3, .column = 1, .column_span = 2,
                 .before = "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ名"}},
    {.config = &kDailyReportScheduled, .label = "日報",
     .field = &S::print_daily, .shown = Shown::kOffWhenZero,
     .control = {.kind = ControlKind::kCheckBox, .face = {"chkNip", "日報", "日報を対象に加えます。"}}},
    {.config = &kMonthlyReportScheduled, .label = "月報",
     .field = &S::print_monthly, .shown = Shown::kOffWhenZero,
     .control = {.kind = ControlKind::kCheckBox, .face = {"chkGep", "月報", "月報を対象に加えます。"}}},
    {.config = &kYearlyReportScheduled, .label = "年報",
     .field = &S::print_yearly, .shown = Shown::kOffWhenZero,
     .control = {.kind = ControlKind::kCheckBox, .face = {"chkNen", "年報", "年報を対象に加えます。"}}},
    {.config = &kPrinterDrv, .label = "ﾌﾟﾘﾝﾀ",
     .field = &S::printer, .shown = Shown::kEntryOrOwn,
     .control = {.kind = ControlKind::kList, .face = {"cmbPrinter", "", "プリンタを選択します。"},
                 .grid = kPrintingGrid, .row = 0, .column = 1, .column_span = 3,
                 .before = "ﾌﾟﾘﾝﾀ"}},
    {.config = &kWeatherField, .label = "天候欄",
     .field = &S::weather_column, .shown = Shown::kOffWhenZero,
     .control = {.kind = ControlKind::kCheckBox,
                 .face = {"chkTenki", "天候欄", "日報の印刷ﾌｫｰﾏｯﾄに天候欄を付加します。"},
                 .grid = kPrintingGrid, .row = 5, .column = 0}},
};
// clang-format on

bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

std::span<const KeyRow<PrintStorageState>> PrintStorageKeys() { return kKeys; }

std::vector<std::string> PaperSizes() { return {"A4", "A3", "B4", "B5", "15", "10"}; }

std::vector<std::string> InstalledPrinterNames() {
  std::vector<std::string> names;
  for (const PrinterInfo& printer : ListPrinters()) names.push_back(printer.name);
  return names;
}

void OpenPrintStorage(PrintStorageState& state, ConfigFile& file,
                      const std::vector<std::string>& printers) {
  state.printer = {};
  state.printer.entries.push_back("");
  state.printer.entries.insert(state.printer.entries.end(), printers.begin(), printers.end());
  state.paper_size = {PaperSizes()};
  LoadKeys(PrintStorageKeys(), state, file);
}

bool RegisterPrintStorage(const PrintStorageState& state, ConfigFile& file, MessageSeam& seam) {
  // A backup to no file fails every hourly run at its backup step; the
  // file is read back trimmed, so blanks are no name either.
  const auto backup_named = [&] {
    if (state.backup_enabled && Blank(state.backup_path)) {
      seam.Notice(kBackupNeedsPath, kNoticeTitle);
      return false;
    }
    return true;
  };
  return RegisterKeys<S>({.rows = PrintStorageKeys(), .checks = backup_named}, state, file, seam);
}

}  // namespace velmori
