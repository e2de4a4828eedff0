#ifndef VELMORI_AUTOPRINT_RUN_SETTINGS_H_
#define VELMORI_AUTOPRINT_RUN_SETTINGS_H_

#include <string>

#include "autoprint/report_state.h"
#include "core/config/config_reads.h"
#include "core/periods/business_calendar.h"

namespace velmori {

// The printing and export keys of VELMORI.ini, in the order the run has
// always read them ([DB] Name, read before the databases open, is not
// among them). A numeric key that is missing, empty, no number or outside
// the 16-bit range throws, also when its report is not due: the run's
// handler ends the run before any report is made. Nothing is defaulted or
// written back. [File] Dir and a printer folder that are not absolute lie
// beneath the program folder.
RunSettings ReadRunSettings();
inline constexpr auto kRunSettingsKeys =
    JoinKeys(KeyList<18>{&keys::kPrintSize, &keys::kSealBoxTitle[0], &keys::kSealBoxTitle[1],
                         &keys::kSealBoxTitle[2], &keys::kSealBoxTitle[3], &keys::kModeYear,
                         &keys::kDailyReportScheduled, &keys::kMonthlyReportScheduled,
                         &keys::kYearlyReportScheduled, &keys::kSealBoxCount, &keys::kFileCsvOut,
                         &keys::kFileDir, &keys::kScheduledPrinting, &keys::kPrinterDrv,
                         &keys::kWeatherField, &keys::kSealsOnFirstPageOnly, &keys::kDigitGrouping,
                         &keys::kFiveMinFlg},
             kBusinessCalendarKeys);

// The printer setting as a job names its printer. A print queue's name
// never holds "/" (the print server refuses one), so a text with a "/"
// names a folder, beneath the program folder when it is not absolute, and
// a text without one stays a queue name.
std::string PrinterSetting(const std::string& text);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_RUN_SETTINGS_H_
