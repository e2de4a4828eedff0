#include "core/passes/pulse.h"

#include <string>

#include "core/databases/schema_names.h"
#include "core/log/error_log.h"
#include "core/tags/raw_data.h"
#include "core/tags/tag_fields.h"
#include "core/values/counter.h"
#include "core/values/value_text.h"
#include "platform/process/program_folder.h"
#include "platform/text/format.h"

namespace velmori {
namespace {

std::string ZeroText(const db::Recordset& tag) { return FormatValueText(0, PatternOf(tag)); }

void AddMemoryRow(const AggregationRun& run, db::Recordset& memory, int64_t tag_id,
                  double current) {
  memory.AddNew();
  memory.SetField(col::kTagId, tag_id);
  memory.SetField(col::kReading, CounterMemoryText(current));
  memory.SetField(col::kReadTime, run.slot_end);
  memory.Update();
}

RawReaderContext PrevCounterContext(const AggregationRun& run) {
  return RawReaderContext{ProgramFolder(), run.slot_end, run.raw_record_number,
                          run.interval_minutes, &run.raw_files};
}

// The counter's reading at the start of the hour from the raw data, when
// there is one; a file that cannot be read gives none, quietly, since the
// memory still holds a reading to measure from.
std::optional<double> ReadingAtHourStart(const AggregationRun& run) {
  const RawReaderContext ctx = PrevCounterContext(run);
  try {
    const double reading =
        RawDataGetPrevCounter(ctx, RawSlotMinuteIndex(ctx), TagNameOf(*run.tag_cursor));
    if (reading == kMissingValue) return std::nullopt;
    return reading;
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// The memory's reading is older than the start of this hour: a run failed
// before it moved the memory, or did not take place, and the hours between
// are aggregated again from the raw data (re-aggregation leaves the memory
// alone). Measured from the memory, this hour would book them a second time.
bool MemoryOlderThanHour(const AggregationRun& run, const db::Value& read_time) {
  return !read_time.IsNull() &&
         read_time.AsDateTime() < AddMinutes(run.slot_end, -run.interval_minutes);
}

}  // namespace

CounterMemoryWrite CounterMemoryWrite::Added(int64_t tag_id) {
  CounterMemoryWrite w;
  w.kind_ = Kind::kAdded;
  w.tag_id_ = tag_id;
  return w;
}

CounterMemoryWrite CounterMemoryWrite::Changed(int64_t tag_id, db::Value old_data,
                                               db::Value old_time) {
  CounterMemoryWrite w;
  w.kind_ = Kind::kChanged;
  w.tag_id_ = tag_id;
  w.old_data_ = std::move(old_data);
  w.old_time_ = std::move(old_time);
  return w;
}

void CounterMemoryWrite::Undo(db::Recordset& memory) const {
  if (kind_ == Kind::kNone) return;
  memory.FindFirst(col::kTagId, db::Value(tag_id_));
  if (memory.NoMatch()) return;
  if (kind_ == Kind::kAdded) {
    memory.Delete();
    return;
  }
  memory.Edit();
  memory.SetField(col::kReading, old_data_);
  memory.SetField(col::kReadTime, old_time_);
  memory.Update();
}

std::optional<double> ReadPrevCounterOrLog(const RawReaderContext& ctx, std::string_view tag_name) {
  return ReadPrevCounterOrLog(
      tag_name, [&] { return RawDataGetPrevCounter(ctx, RawSlotMinuteIndex(ctx), tag_name); });
}

std::optional<double> ReadPrevCounterOrLog(std::string_view tag_name,
                                           const std::function<double()>& read) {
  try {
    return read();
  } catch (const Failure& f) {
    WriteErrorLog("前回値読込エラー  TAG=" + std::string(tag_name), f.description(),
                  kErrorLogIndex);
    return std::nullopt;
  }
}

void IntegratePulseFromRaw(const AggregationRun& run, db::Recordset& row, double current) {
  const db::Recordset& tag = *run.tag_cursor;
  const std::optional<double> read = ReadPrevCounterOrLog(PrevCounterContext(run), TagNameOf(tag));
  if (!read) return;
  const double previous = *read;
  std::string text;
  if (previous == kMissingValue) {
    text = ZeroText(tag);
  } else {
    text = CounterDifference(current, previous, PatternOf(tag), ConversionFactorOf(tag),
                             PulseMaxOf(tag), UpperLimitOf(tag))
               .text;
  }
  row.SetField(SlotField(run.periods.hour_slot), text);
}

CounterMemoryWrite IntegratePulse(const AggregationRun& run, db::Recordset& memory,
                                  db::Recordset& row, double current) {
  if (run.raw_prev_counter_mode) {
    IntegratePulseFromRaw(run, row, current);
    return {};
  }
  const db::Recordset& tag = *run.tag_cursor;
  const int64_t tag_id = TagIdOf(tag);
  const std::string name = TagNameOf(tag);
  const std::string cell = SlotField(run.periods.hour_slot);

  const bool empty = memory.RecordCount() == 0;
  bool found = false;
  if (!empty) {
    memory.FindFirst(col::kTagId, db::Value(tag_id));
    found = !memory.NoMatch();
  }
  if (!found) {
    AddMemoryRow(run, memory, tag_id, current);
    WriteErrorLog((empty ? "パルステーブル空  TAG=" : "前回値フィールド無し  TAG=") + name, "",
                  kErrorLogIndex);
    row.SetField(cell, ZeroText(tag));
    return CounterMemoryWrite::Added(tag_id);
  }

  const db::Value old_data = memory.Field(col::kReading);
  const db::Value old_time = memory.Field(col::kReadTime);
  if (!old_time.IsNull() && old_time.AsDateTime() >= run.slot_end) {
    // The memory already moved past this hour: this is a second run of it.
    // Taking the memory as the previous reading would write 0 over the
    // hour's increase, so measure it from the raw data instead.
    IntegratePulseFromRaw(run, row, current);
    return {};
  }

  // Without a raw reading at the hour's start the memory is all there is,
  // and the hour covers the hours since it, as after a missing reading.
  std::optional<double> previous;
  if (MemoryOlderThanHour(run, old_time)) previous = ReadingAtHourStart(run);
  const std::string stored = old_data.IsNull() ? "" : old_data.AsText();
  if (!previous && IsNumeric(stored)) previous = ToDouble(stored);

  if (!previous) {
    WriteErrorLog("前回値データ無し  TAG=" + name, "", kErrorLogIndex);
    row.SetField(cell, ZeroText(tag));
  } else {
    const CounterResult r =
        CounterDifference(current, *previous, PatternOf(tag), ConversionFactorOf(tag),
                          PulseMaxOf(tag), UpperLimitOf(tag));
    if (r.kind == CounterResult::kNegative) {
      WriteErrorLog(std::string(r.wrapped ? "山越え積算処理：積算タグが負になっている TAG="
                                          : "通常積算処理：積算タグが負になっている TAG=") +
                        name + " PalsData=" + GeneralNumber(current),
                    GeneralNumber(*previous), kErrorLogIndex);
    }
    row.SetField(cell, r.text);
  }
  memory.Edit();
  memory.SetField(col::kReading, CounterMemoryText(current));
  memory.SetField(col::kReadTime, run.slot_end);
  memory.Update();
  return CounterMemoryWrite::Changed(tag_id, old_data, old_time);
}

}  // namespace velmori
