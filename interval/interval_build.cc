/*
 * Holds the two interval build descriptions, picks one by its minute count and applies their slot
 * rules. IntervalBuildFor returns a reference to a static table entry. SlotOf, HourBeforeRowDate
 * and the chain read that entry's fields, so the two programs differ only in this data.
 */
#include "interval/interval_build.h"

#include <string>

#include "core/databases/schema_names.h"
#include "core/tags/raw_data.h"
#include "platform/base/error.h"

namespace velmori {
namespace {

// fivecount: slots are not rounded, and at half_flag 30 (minute 0 or 30) it starts halfcount with
// the slot as argument.
const IntervalBuild kFiveMinutes{
    .minutes = 5,
    .program = "fivecount",
    .table = tbl::kFiveMinutes,
    .slot_on_half_hour = false,
    .main_phase_text = "5ﾒｲﾝDBの集計保存エラー発生",
    .backup_phase_text = "5ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生",
    .raw_failure_message = RawDataGetValueFailureMessage(5),
    .next_program = "halfcount",
    .next_at_half_flag = 30,
    .next_gets_slot = true,
    .next_only_without_argument = false,
};

// halfcount started by fivecount or by the re-aggregation launcher has an
// argument and never starts 集計: only the scheduled start of a full hour
// hands on, so the hour is aggregated once.
const IntervalBuild kThirtyMinutes{
    .minutes = 30,
    .program = "halfcount",
    .table = tbl::kThirtyMinutes,
    .slot_on_half_hour = true,
    .main_phase_text = "30ﾒｲﾝDBの集計保存エラー発生",
    .backup_phase_text = "30ﾊﾞｯｸｱｯﾌﾟDBの集計保存エラー発生",
    .raw_failure_message = RawDataGetValueFailureMessage(30),
    .next_program = "集計",
    .next_at_half_flag = 0,
    .next_gets_slot = false,
    .next_only_without_argument = true,
};

}  // namespace

const IntervalBuild& IntervalBuildFor(int minutes) {
  switch (minutes) {
    case 5: return kFiveMinutes;
    case 30: return kThirtyMinutes;
    default:
      throw Failure(err::kInvalidProcedureCall, "IntervalBuildFor",
                    "no interval program works in " + std::to_string(minutes) + " minutes");
  }
}

// fivecount: 10:07 gives half_flag 0 and 11:00 gives 30, seconds kept. halfcount: 10:45 rounds
// down to 10:30 with 30, and 11:00:40 rounds to 11:00 with 0, since MakeDateTime is given no
// seconds.
IntervalSlot SlotOf(const IntervalBuild& build, DateTime at) {
  const CivilTime c = ToCivil(at);
  if (!build.slot_on_half_hour) {
    return {at, static_cast<int16_t>(c.minute == 0 || c.minute == 30 ? 30 : 0)};
  }
  const int16_t half = c.minute >= 30 ? 30 : 0;
  return {MakeDateTime(c.year, c.month, c.day, c.hour, half), half};
}

DateTime CurrentMinute() {
  const CivilTime c = ToCivil(Now());
  return MakeDateTime(c.year, c.month, c.day, c.hour, c.minute);
}

// Subtracts N minutes, so for N = 5 the slot 2024/01/06 00:00 gives 2024/01/05 23:55.
DateTime HourBeforeRowDate(const IntervalBuild& build, DateTime slot_end) {
  return AddMinutes(slot_end, -build.minutes);
}

}  // namespace velmori
