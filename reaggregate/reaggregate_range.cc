/*
 * Turns the date, hour and minute boxes of a range into slots and checks the range before anything
 * runs. CheckRange reads both ends through RangePoint, then tests the years, then the order, and
 * last whether an aggregation runs; it returns at the first failing check, and RangeNotice turns
 * that verdict into the text shown.
 */
#include "reaggregate/reaggregate_range.h"

#include "platform/text/format.h"

namespace velmori {
namespace {

// Strips only spaces and tabs at both ends; an empty or all-blank text gives "", which no date
// parses.
std::string Trimmed(std::string_view text) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  const size_t e = text.find_last_not_of(" \t");
  return std::string(text.substr(b, e - b + 1));
}

bool WithinUsableYears(DateTime slot) {
  const int year = ToCivil(slot).year;
  return year >= kFirstUsableYear && year <= kLastUsableYear;
}

}  // namespace

std::optional<DateTime> RangePoint(const RangeBoxes& boxes) {
  const std::string date = Trimmed(boxes.date);
  // A date alone, or with a time of its own, is no date for this box.
  if (date.find_first_of(" :") != std::string::npos) return std::nullopt;
  DateTime t;
  // Hour 24 parses the date alone and adds a day, so "2024/12/31" gives 2025/01/01 00:00 and the
  // minute box is ignored.
  if (IsNumeric(boxes.hour) && ToDouble(boxes.hour) == 24) {
    if (!ParseDateTime(date, &t)) return std::nullopt;
    return AddDays(t, 1);
  }
  // Other hours are joined into one text: "2024/01/05", "13" and "30" give "2024/01/05 13:30:00";
  // the hour and minute boxes are not trimmed.
  if (!ParseDateTime(date + " " + boxes.hour + ":" + boxes.minute + ":00", &t)) {
    return std::nullopt;
  }
  return t;
}

RangeCheck CheckRange(const RangeBoxes& start, const RangeBoxes& end,
                      const std::function<bool()>& aggregation_running) {
  RangeCheck check;
  const std::optional<DateTime> first = RangePoint(start);
  const std::optional<DateTime> last = RangePoint(end);
  // A missing end keeps the default verdict kFailed.
  if (!first || !last) return check;
  if (!WithinUsableYears(*first) || !WithinUsableYears(*last)) {
    check.verdict = RangeVerdict::kYearOutOfRange;
    return check;
  }
  if (*first > *last) {
    check.verdict = RangeVerdict::kNotARange;
    return check;
  }
  if (aggregation_running()) {
    check.verdict = RangeVerdict::kAggregationRunning;
    return check;
  }
  check.verdict = RangeVerdict::kRun;
  check.start = *first;
  check.end = *last;
  return check;
}

std::string RangeNotice(RangeVerdict verdict) {
  switch (verdict) {
    case RangeVerdict::kYearOutOfRange:
      return "再集計する日付は" + std::to_string(kFirstUsableYear) + "年から" +
             std::to_string(kLastUsableYear) + "年までの範囲で指定して下さい。";
    case RangeVerdict::kNotARange: return "再集計する範囲が正しくありません";
    case RangeVerdict::kAggregationRunning:
      return "現在集計処理が動作しています。しばらくたってから再度実行して下さい。";
    case RangeVerdict::kFailed: return "再集計に失敗しました。";
    case RangeVerdict::kRun: break;
  }
  return "";
}

bool IsAggregationRunning(const std::function<bool()>& window_found,
                          const std::function<void(std::chrono::milliseconds)>& pause) {
  if (window_found()) return true;
  pause(kAggregationWindowWait);
  return false;
}

}  // namespace velmori
