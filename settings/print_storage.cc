#include "settings/print_storage.h"

#include "platform/print/print_output.h"
#include "settings/error_notice.h"
#include "settings/key_registration.h"

namespace velmori {
namespace {

using S = PrintStorageState;
using Row = KeyRow<S>;
using namespace keys;

// The retention lists must hold a choice: the hourly runs fail on an empty
// retention. A key that is missing shows the longest retention, which
// purges nothing a shorter one would keep; a stored number the list does
// not offer shows no choice, so that registering never shortens it
// unasked.
// clang-format off
const Row kKeys[] = {
    {.config = &kDataRetentionYears, .label = "保存年数",
     .field = &S::keep_years, .shown = Shown::kEntry, .choice_required = true},
    {.config = &kPrintSize, .label = "用紙ｻｲｽﾞ",
     .field = &S::paper_size, .shown = Shown::kEntry},
    {.config = &kScheduledPrinting, .label = "定時刻印刷",
     .field = &S::timed_print, .shown = Shown::kOffWhenZero},
    {.config = &kScheduledPrintHour, .label = "時間",
     .field = &S::print_hour, .shown = Shown::kEntry},
    {.config = &kBackUpDbFlg, .label = "ﾊﾞｯｸｱｯﾌﾟ",
     .field = &S::backup_enabled, .shown = Shown::kOffWhenZero},
    {.config = &kBackupRetentionYears, .label = "ﾊﾞｯｸｱｯﾌﾟ保存年数",
     .field = &S::backup_keep_years, .shown = Shown::kEntry,
     .choice_required = true},
    {.config = &kBackUpDbName, .label = "ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ名",
     .field = &S::backup_path, .shown = Shown::kText},
    {.config = &kDailyReportScheduled, .label = "日報",
     .field = &S::print_daily, .shown = Shown::kOffWhenZero},
    {.config = &kMonthlyReportScheduled, .label = "月報",
     .field = &S::print_monthly, .shown = Shown::kOffWhenZero},
    {.config = &kYearlyReportScheduled, .label = "年報",
     .field = &S::print_yearly, .shown = Shown::kOffWhenZero},
    {.config = &kPrinterDrv, .label = "ﾌﾟﾘﾝﾀ",
     .field = &S::printer, .shown = Shown::kEntryOrOwn},
    {.config = &kWeatherField, .label = "天候欄",
     .field = &S::weather_column, .shown = Shown::kOffWhenZero},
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
