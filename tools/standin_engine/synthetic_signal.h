#ifndef VELMORI_TOOLS_STANDIN_ENGINE_SYNTHETIC_SIGNAL_H_
#define VELMORI_TOOLS_STANDIN_ENGINE_SYNTHETIC_SIGNAL_H_

// The readings of the stand-in collection engine: made-up but plausible
// minute values for a tag, from the tag's own settings. A reading depends
// only on the tag's settings and the minute, never on when or how often it
// is asked for, so a file written at once and one written minute by minute
// agree, and a test can compute any reading again.
//
//   - operating-time tags (kRunTimeTag) read 1 (running) or 0 (stopped), in
//     blocks of a quarter of an hour, running mostly by day;
//   - counters (kPulseTag) read a whole number that rises at a rate with a
//     daily shape and rolls over to 0 at パルスMAX; their increase in an
//     hour stays within the tag's 最大値 after 換算係数;
//   - tags summed by the hour (収集種別 kRawSum) read a per-minute amount whose
//     hourly sum stays within the tag's range;
//   - every other tag reads an analog value with a daily shape, a slow
//     drift from day to day and noise, inside its 最小値 .. 最大値.
//
// About one minute in four hundred has no reading (kMissingValue), as a
// real link loses the odd minute.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "platform/text/datetime.h"

namespace velmori {

// What the readings of a tag depend on.
struct SignalTag {
  std::string name;             // TAG
  int16_t tag_kind = 0;         // P種別
  int16_t collection_kind = 1;  // 収集種別
  double min = 0;               // 最小値
  double max = 100;             // 最大値
  double pulse_max = 0;         // パルスMAX; 0 or less: rolls over at 10^8
  double factor = 1;            // 換算係数; 0 or less counts as 1
};

// The reading of `tag` at the minute in which `minute` lies.
double SignalValue(const SignalTag& tag, DateTime minute);

// Whether the minute has no reading (the value is then kMissingValue).
bool SignalMissing(const SignalTag& tag, DateTime minute);

// The collected tags of the master database (those with a record in the
// raw data files), in TAG order: record n of a day file is element n - 1.
std::vector<SignalTag> LoadCollectedTags(db::Database& master);

}  // namespace velmori

#endif  // VELMORI_TOOLS_STANDIN_ENGINE_SYNTHETIC_SIGNAL_H_
