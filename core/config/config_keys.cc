#include "core/config/config_keys.h"

#include <algorithm>
#include <cctype>

namespace velmori {
namespace {

using namespace keys;

// clang-format off
constexpr const ConfigKey* kAll[] = {
    &kServerFlg, &kDbName, &kDataRetentionYears, &kBackUpDbFlg, &kBackUpDbName,
    &kBackupRetentionYears, &kDayStartHour, &kMonthStartDay, &kYearStartMonth,
    &kAggregationRunningFlag, &kFiveMinFlg, &kExcelFileName, &kOdbcName,
    &kPreviousReadingFromRawData,
    &kPrintSize, &kPrinterDrv, &kScheduledPrinting, &kScheduledPrintHour, &kDailyReportScheduled,
    &kMonthlyReportScheduled, &kYearlyReportScheduled, &kWeatherField, &kModeYear, &kDigitGrouping,
    &kSealBoxCount, &kSealBoxTitle[0], &kSealBoxTitle[1], &kSealBoxTitle[2], &kSealBoxTitle[3],
    &kSealsOnFirstPageOnly, &kFileCsvOut, &kFileDir, &kAggregateToNow, &kTitleName, &kPassWordName,
    &kSizeFlg, &kDailyReportEditable, &kMonthlyReportEditable, &kYearlyReportEditable, &kSizeX,
    &kSizeY, &kSizeHeight, &kSizeWidth, &kNodeName, &kOpcServerName, &kFontName, &kFontBold,
    &kFontItalic, &kFontSize, &kWindowColor, &kSizeGridLeftWidth, &kSizeGridCellWidth, &kModeZFlg,
    &kUserName,
    &kHourlyStartMinute, &kRawDataDay,
    &kSkarvelCounter[0], &kSkarvelCounter[1], &kSkarvelCounter[2], &kSkarvelCounter[3],
    &kSkarvelCounter[4], &kSkarvelCounter[5], &kSkarvelCounter[6], &kSkarvelCounter[7],
    &kSkarvelCounter[8], &kSkarvelCounter[9],
};
// clang-format on

bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The entry whose section and key match, regardless of case; nullptr when
// there is none.
const ConfigKey* FindConfigKey(std::string_view section, std::string_view key) {
  for (const ConfigKey* k : kAll) {
    if (SameName(k->section, section) && SameName(k->key, key)) return k;
  }
  return nullptr;
}

}  // namespace

std::span<const ConfigKey* const> ConfigKeys() { return kAll; }

size_t ConfigValueBytes(std::string_view section, std::string_view key) {
  const ConfigKey* k = FindConfigKey(section, key);
  return k != nullptr && k->whole_up_to != 0 ? k->whole_up_to : kConfigValueBytes;
}

}  // namespace velmori
