#include "tools/standin_engine/synthetic_signal.h"

#include <cmath>
#include <numbers>

#include "core/databases/shared_sql.h"
#include "core/tags/raw_data.h"
#include "core/tags/tag_fields.h"
#include "platform/db/db_empty_field.h"

namespace velmori {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int64_t kMinutesPerDay = 1440;

uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

uint64_t SplitMix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// A number in [0, 1) drawn for the tag, an instant and a purpose; the same
// arguments always draw the same number.
double Draw(uint64_t seed, int64_t when, uint64_t purpose) {
  const uint64_t x =
      SplitMix(seed ^ SplitMix(static_cast<uint64_t>(when) * 0x100000001b3ull + purpose));
  return static_cast<double>(x >> 11) / 9007199254740992.0;  // 2^53
}

// Purposes of the draws.
enum : uint64_t { kLevel = 1, kSwing, kPhase, kNoise, kLoss, kRun, kDrift, kOffset };

int64_t MinuteOf(DateTime t) {
  // Whole minutes since 1970, rounding down also before it.
  return t.seconds >= 0 ? t.seconds / 60 : -((-t.seconds + 59) / 60);
}

int64_t DayOf(int64_t minute) {
  return minute >= 0 ? minute / kMinutesPerDay : -((-minute + kMinutesPerDay - 1) / kMinutesPerDay);
}

double RoundTo(double v, double step) { return std::round(v / step) * step; }

// A usable range even when the tag's own is empty, reversed or endless.
void RangeOf(const SignalTag& tag, double* low, double* span) {
  const double span0 = tag.max - tag.min;
  if (!std::isfinite(span0) || span0 <= 0 || span0 > 1e7) {
    *low = 0;
    *span = 100;
  } else {
    *low = tag.min;
    *span = span0;
  }
}

// The day's swing, -1 .. 1, lowest before dawn and highest in the
// afternoon, shifted a little per tag.
double DailyShape(uint64_t seed, int64_t minute) {
  const double shift = (Draw(seed, 0, kPhase) - 0.5) * 0.1;
  const double day_fraction =
      static_cast<double>(minute - DayOf(minute) * kMinutesPerDay) / kMinutesPerDay;
  return -std::cos(kTwoPi * (day_fraction - 0.125 - shift));
}

double Analog(const SignalTag& tag, uint64_t seed, int64_t minute) {
  double low, span;
  RangeOf(tag, &low, &span);
  const double level = 0.42 + 0.12 * Draw(seed, 0, kLevel);
  const double swing = 0.14 + 0.08 * Draw(seed, 0, kSwing);
  // Day-to-day drift, smooth over the week.
  const double drift = 0.04 * std::sin(kTwoPi * static_cast<double>(minute) / (7 * kMinutesPerDay) +
                                       kTwoPi * Draw(seed, 0, kDrift));
  const double noise = 0.02 * (2 * Draw(seed, minute, kNoise) - 1);
  const double v = low + span * (level + swing * DailyShape(seed, minute) + drift + noise);
  return RoundTo(v, span >= 10 ? 0.01 : 0.001);
}

// Amounts per minute whose sum over an hour lies well inside the range.
double PerMinuteAmount(const SignalTag& tag, uint64_t seed, int64_t minute) {
  double low, span;
  RangeOf(tag, &low, &span);
  const double hourly = low + span * (0.35 + 0.2 * DailyShape(seed, minute) +
                                      0.1 * (2 * Draw(seed, minute, kNoise) - 1));
  return RoundTo(std::max(hourly, 0.0) / 60, 0.001);
}

// Running from 07:00 to 19:00 most quarters of an hour, at night a few.
double RunState(uint64_t seed, int64_t minute) {
  const int64_t quarter = minute / 15;
  const int64_t hour = (minute - DayOf(minute) * kMinutesPerDay) / 60;
  const double chance = hour >= 7 && hour < 19 ? 0.85 : 0.2;
  return Draw(seed, quarter, kRun) < chance ? 1 : 0;
}

// The counter's total: a rate that follows the day (between half and one
// and a half times its mean) integrated in closed form, plus a jitter
// smaller than the slowest minute's increase, so it never goes back.
double Counter(const SignalTag& tag, uint64_t seed, int64_t minute) {
  const double factor = tag.factor > 0 ? tag.factor : 1;
  double low, span;
  RangeOf(tag, &low, &span);
  // The hour's increase after the factor peaks near 60 % of the limit.
  const double rate = std::max(1.0, std::floor(span * 0.4 / factor / 60));
  const double phase = kTwoPi * Draw(seed, 0, kPhase);
  const double t = static_cast<double>(minute);
  const double total =
      rate * (t + 0.5 * kMinutesPerDay / kTwoPi * std::sin(kTwoPi * t / kMinutesPerDay + phase)) +
      0.4 * rate * Draw(seed, minute, kNoise);
  const double wrap = tag.pulse_max > 0 ? tag.pulse_max : 1e8;  // eight digits
  const double offset = std::floor(Draw(seed, 0, kOffset) * wrap);
  return std::fmod(std::floor(total) + offset, wrap);
}

}  // namespace

bool SignalMissing(const SignalTag& tag, DateTime minute) {
  return Draw(Fnv1a(tag.name), MinuteOf(minute), kLoss) < 1.0 / 400;
}

double SignalValue(const SignalTag& tag, DateTime t) {
  const uint64_t seed = Fnv1a(tag.name);
  const int64_t minute = MinuteOf(t);
  if (SignalMissing(tag, t)) return kMissingValue;
  if (tag.tag_kind == kRunTimeTag) return RunState(seed, minute);
  if (tag.tag_kind == kPulseTag) return Counter(tag, seed, minute);
  if (tag.collection_kind == kRawSum) return PerMinuteAmount(tag, seed, minute);
  return Analog(tag, seed, minute);
}

std::vector<SignalTag> LoadCollectedTags(db::Database& master) {
  auto number = [](const db::Recordset& r, const char* field, double fallback) {
    const db::Value v = r.Field(field);
    if (db::IsEmptyField(v)) return fallback;
    return v.AsDouble();
  };
  std::vector<SignalTag> tags;
  auto rows = master.OpenRecordset(AllTagsSql(), db::RecordsetType::kSnapshot);
  if (rows->RecordCount() == 0) return tags;
  for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext()) {
    const int16_t kind = TagKindOf(*rows);
    const int16_t collection = CollectionKindOf(*rows);
    if (!IsCollectedTag(kind, collection)) continue;
    SignalTag tag;
    tag.name = TagNameOf(*rows);
    tag.tag_kind = kind;
    tag.collection_kind = collection;
    tag.min = number(*rows, "最小値", 0);
    tag.max = number(*rows, "最大値", 100);
    tag.pulse_max = number(*rows, "パルスMAX", 0);
    tag.factor = number(*rows, "換算係数", 1);
    tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace velmori
