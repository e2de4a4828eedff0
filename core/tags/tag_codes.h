#ifndef VELMORI_CORE_TAGS_TAG_CODES_H_
#define VELMORI_CORE_TAGS_TAG_CODES_H_

// The codes the tag master holds, named once. Fields are read as int16_t
// (a Null is kNoCode), so a code compares with a read field as it is.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmori {

// The kinds of tag: the codes M_TAG holds in P種別. The fields are read as
// int16_t (a Null is kNoCode), so a kind compares with a read code as it is.
enum TagKind : int16_t {
  kNormalTag = 0,
  kPulseTag = 1,
  kPowerFactorLead = 2,
  kPowerFactorLag = 3,
  kPowerFactorAbsolute = 4,
  kCalcTag = 5,
  kRunTimeTag = 6,
  kExcelResultTag = 7,
  kOdbcTag = 8,
  kHourBeforeTag = 9,
};

// The codes of 収集種別: which statistic of its minutes a collected tag's
// hour holds, or manual input, which has no raw record.
enum CollectionKind : int16_t {
  kRawAverage = 1,
  kRawMaximum = 2,
  kRawMinimum = 3,
  kRawSum = 4,
  kManualCollection = 5,
};

// The codes of 種別: what a day carries into its month, a month into its
// year, and a weekly sheet shows of each day.
enum RollupKind : int16_t {
  kRollupTotal = 0,
  kRollupAverage = 1,
  kRollupMaximum = 2,
  kRollupMinimum = 3,
  kRollupLastValue = 4,
};

// The field of a summarised row that a roll-up kind carries ("TOTAL",
// "AVE", "MAX", "MIN"), `last_value_field` for the last value; "" for a
// code that is none of these.
std::string RollupSourceField(int64_t rollup_kind, std::string_view last_value_field);
// Stands for a Null code: it equals no kind.
constexpr int16_t kNoCode = -1;

}  // namespace velmori

#endif  // VELMORI_CORE_TAGS_TAG_CODES_H_
