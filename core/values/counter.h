#ifndef VELMORI_CORE_VALUES_COUNTER_H_
#define VELMORI_CORE_VALUES_COUNTER_H_

// The hourly increase of an integrating counter, and the text in which the
// counter memory keeps its last reading.

#include <string>
#include <string_view>

namespace velmori {

struct CounterResult {
  enum Kind {
    kValue,     // the increase, formatted
    kInvalid,   // above the tag's maximum: "*"
    kNegative,  // below zero: 0 formatted, and the caller logs it
  } kind;
  std::string text;  // what the hour's cell receives
  bool wrapped;      // the counter passed its maximum and began again at 0
  double increase;   // the scaled increase of the readings as they are, unformatted
};

// The increase from `previous` to `current`. Whether the counter wrapped is
// decided on the readings as the pattern shows them, so a counter that
// steps back by less than the display resolution does not count as
// wrapped; the limit and the sign are tested on the raw increase, and the
// stored value is the increase of the shown readings. A raw increase equal
// to `limit` passes.
CounterResult CounterDifference(double current, double previous, std::string_view pattern,
                                double factor, double pulse_max, double limit);

// The memory text of a reading: its general number form, cut to 12
// characters by dropping decimals only. A form that would lose integer
// digits or its exponent to the cut is kept whole, since a wrong previous
// reading would put a false increase into the next hour.
std::string CounterMemoryText(double reading);

}  // namespace velmori

#endif  // VELMORI_CORE_VALUES_COUNTER_H_
