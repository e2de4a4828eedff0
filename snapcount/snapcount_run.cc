#include "snapcount/snapcount_run.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/config/config.h"
#include "core/config/config_keys.h"
#include "core/hour_pass/hour_pass.h"
#include "core/log/error_log.h"
#include "core/passes/rollup.h"
#include "core/periods/business_calendar.h"
#include "core/periods/business_period.h"
#include "core/run/aggregation_run.h"
#include "core/run/run_frame.h"
#include "core/run/running_flag.h"
#include "platform/process/program_folder.h"
#include "platform/process/single_instance.h"
#include "snapcount/snapcount_pulse.h"
#include "snapcount/snapcount_readers.h"

namespace velmori {
namespace {

constexpr const char* kProgram = "snapcount";
constexpr const char* kPhaseText = "現時点集計保存エラー発生";
constexpr const char* kLogPrefix = "現時点";
constexpr const char* kNoRawFileText = "現時点集計 生データファイルがないため保存していません";

HourPassHooks UpToNowHooks() {
  HourPassHooks hooks;
  hooks.read_value = RawDataGetValueUpToNow;
  hooks.integrate_pulse = IntegratePulseUpToNow;
  // The cells may be wider than the hourly run's formula results, and the
  // spreadsheet gets a cell's text as it stands.
  hooks.tag_kind_passes.calc_result_width = std::nullopt;
  hooks.tag_kind_passes.excel = {.write_stored_text = true, .log_prefix = kLogPrefix};
  return hooks;
}

// On a client PC ([SERVER] FLG "1") the databases are the server's, and
// its own LX_RawData holds nothing unless it points at the server's: with
// no day file the hour, its calculated tags and the roll-ups would be
// written from nothing over the server's values. The run then writes
// nothing and says which file it missed. A server writes the hour whatever
// it finds.
bool ClientWithoutRawFile(DateTime slot_end) {
  if (ReadConfigValue(keys::kServerFlg) != "1") return false;
  const std::filesystem::path file = HourInProgressFile(ProgramFolder(), slot_end);
  std::error_code ec;
  // Anything but a regular file in its place is no day file to the readers.
  if (std::filesystem::is_regular_file(file, ec)) return false;
  WriteErrorLog(kNoRawFileText, file.string());
  return true;
}
constexpr KeyList<1> kClientWithoutRawFileKeys = {&keys::kServerFlg};
constexpr KeyList<1> kDatabasePlacesKeys = {&keys::kDbName};

}  // namespace

DateTime SnapSlotEnd(DateTime now) {
  const CivilTime c = ToCivil(now);
  return MakeDateTime(c.year, c.month, c.day, c.hour + 1, c.minute);
}

int RunCurrentPointAggregation(std::chrono::milliseconds rollup_pause) {
  AggregationRun run;
  RunDatabases databases;
  try {
    // snapcount names no slot: the hourly run does its hour in any case.
    if (AnotherInstanceRunning(kProgram)) return EndAsSecondCopy();
    // A client PC looks at the hour so far as well, when it can read the
    // server's raw data.
    SetRunningFlag(true);
    const BusinessCalendar calendar = ReadBusinessCalendar();
    run.slot_end = SnapSlotEnd(Now());
    if (ClientWithoutRawFile(run.slot_end)) {
      SetRunningFlag(false);
      return 0;
    }
    databases.Open(run, ReadDatabasePlaces());

    run.periods = ComputeBusinessPeriods(run.slot_end, calendar);
    run.slot_count = 24;
    // The hour pass runs unpaced; the roll-ups keep their pause, as the
    // hourly run's do.
    run.pause = std::chrono::milliseconds(0);
    AggregateHour(run, UpToNowHooks());
    run.pause = rollup_pause;
    AggregateDayIntoMonth(run, Target::kData);
    AggregateMonthIntoYear(run, Target::kData);
  } catch (const std::exception& e) {
    return EndRunAfterFailure(kPhaseText, e);
  }
  return EndRun(databases, kPhaseText);
}

std::vector<ConfigReading> SnapcountConfigReads() {
  std::vector<ConfigReading> reads = {
      {kBusinessCalendarKeys, [] { ReadBusinessCalendar(); }},
      {kClientWithoutRawFileKeys, [] { ClientWithoutRawFile(SnapSlotEnd(Now())); }},
      {kDatabasePlacesKeys, [] { ReadDatabasePlaces(); }},
  };
  for (const ConfigReading& read : HourPassConfigReads()) reads.push_back(read);
  return reads;
}

}  // namespace velmori
