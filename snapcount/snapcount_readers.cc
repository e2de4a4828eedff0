#include "snapcount/snapcount_readers.h"

#include <filesystem>
#include <optional>
#include <string>

#include "core/log/error_log.h"
#include "core/tags/tag_fields.h"
#include "platform/base/error.h"
#include "platform/process/program_folder.h"
#include "platform/text/datetime.h"

namespace velmori {
namespace {

// The first minute of the hour in progress and the day file it lies in.
struct HourStart {
  std::filesystem::path file;
  int minute = 0;
};

HourStart HourStartOf(const RawReaderContext& ctx, int16_t p) {
  return {HourInProgressFile(ctx.program_folder, ctx.slot_end),
          p != 0 ? p - kHourMinutes : 1440 - kHourMinutes};
}

// The clock, held at the hour's last minute once the hour in progress has
// ended: a run that lasts past the full hour still reads its own hour and
// writes it into that hour's column.
DateTime ClockWithinHour(const RawReaderContext& ctx) {
  const CivilTime end = ToCivil(ctx.slot_end);
  const DateTime last_minute = AddMinutes(MakeDateTime(end.year, end.month, end.day, end.hour), -1);
  const DateTime now = Now();
  return now < last_minute ? now : last_minute;
}

// The window's record and its minutes; no record when it is missing or
// belongs to another tag.
struct UpToNowWindow {
  std::optional<RawRecordPart> record;
  int first = 0;
  int last = 0;
};

UpToNowWindow ReadUpToNowWindow(const RawReaderContext& ctx, int16_t p, std::string_view tag_name) {
  const HourStart start = HourStartOf(ctx, p);
  UpToNowWindow w;
  w.first = start.minute;
  w.last = start.minute + ToCivil(ClockWithinHour(ctx)).minute;
  w.record = ReadRawRecordPart(start.file, ctx.record_number, w.first, w.last, ctx.files);
  if (w.record && !RawNameMatchesFirstBlank(w.record->NameField(), RawNameKey(tag_name))) {
    w.record.reset();
  }
  return w;
}

// The run's hour: its readers' context and p, made inside a reader so that
// a failure to make them is logged as the reading's.
struct RunHour {
  RawReaderContext ctx;
  int16_t p = 0;
};

RunHour HourOf(const AggregationRun& run) {
  return {HourReaderContext(run), static_cast<int16_t>(ToCivil(run.slot_end).hour * kHourMinutes)};
}

}  // namespace

std::filesystem::path HourInProgressFile(const std::filesystem::path& program_folder,
                                         DateTime slot_end) {
  // The slot end is the clock's minute one hour on.
  return RawDataFilePath(program_folder, AddHours(slot_end, -1));
}

RawReaderContext HourReaderContext(const AggregationRun& run) {
  return RawReaderContext{ProgramFolder(), run.slot_end, run.raw_record_number, kHourMinutes,
                          &run.raw_files};
}

double RawDataGetCountUpToNow(const RawReaderContext& ctx, int16_t p, std::string_view tag_name) {
  const UpToNowWindow w = ReadUpToNowWindow(ctx, p, tag_name);
  if (!w.record) return kMissingValue;
  return RawWindowCount(*w.record, w.first, w.last);
}

double RawDataGetStatUpToNow(const RawReaderContext& ctx, int16_t p, std::string_view tag_name,
                             int mode) {
  const UpToNowWindow w = ReadUpToNowWindow(ctx, p, tag_name);
  if (!w.record) return kMissingValue;
  return RawWindowStat(*w.record, w.first, w.last, mode);
}

double RawDataGetPrevCounterOfHour(const RawReaderContext& ctx, std::string_view tag_name) {
  const int16_t p = static_cast<int16_t>(ToCivil(ctx.slot_end).hour * kHourMinutes);
  if (p != 0) {
    RawReaderContext hourly = ctx;
    hourly.interval_minutes = kHourMinutes;
    return RawDataGetPrevCounter(hourly, p, tag_name);
  }
  // The hour 23: the hourly reader would start from the slot end's own day
  // file, which is tomorrow's. Here both of its files are the clock's day.
  const std::filesystem::path file = HourStartOf(ctx, p).file;
  const std::string key = RawNameKey(tag_name);
  const std::optional<RawRecordPart> own =
      ReadRawRecordPart(file, ctx.record_number, 0, 0, ctx.files);
  if (!own || !RawNameMatchesTrimmed(own->NameField(), key)) return kMissingValue;
  const std::optional<RawRecordPart> found =
      FindRawRecordPart(file, key, RawNameForm::kTrimmed, 1378, 1380, ctx.files);
  // The engine may rewrite the file between the two reads.
  if (!found) return kMissingValue;
  for (int i : {1380, 1379, 1378}) {
    const double v = found->Value(i);
    if (v != kMissingValue) return v;
  }
  return kMissingValue;
}

RawValue RawDataGetValueUpToNow(const AggregationRun& run, int16_t tag_kind,
                                int16_t collection_kind, std::string_view tag_name) {
  return RawValueByCollectionKind(tag_kind, collection_kind,
                                  {.stat =
                                       [&](int mode) {
                                         const RunHour h = HourOf(run);
                                         return RawDataGetStatUpToNow(h.ctx, h.p, tag_name, mode);
                                       },
                                   .count =
                                       [&] {
                                         const RunHour h = HourOf(run);
                                         return RawDataGetCountUpToNow(h.ctx, h.p, tag_name);
                                       },
                                   .instant =
                                       [&] {
                                         // The instant reader's today is the clock's day, not the
                                         // slot end's.
                                         RawReaderContext at_now = HourOf(run).ctx;
                                         at_now.slot_end = ClockWithinHour(at_now);
                                         const CivilTime c = ToCivil(at_now.slot_end);
                                         return RawDataGetInstant(
                                             at_now, static_cast<int16_t>(c.hour * 60 + c.minute),
                                             tag_name);
                                       }},
                                  run.raw_failure_message);
}

}  // namespace velmori
