// The date-time argument of the programs ("yyyy/mm/dd hh:nn:ss") and the
// VELMORI_NOW clock setting.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/text/datetime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmori;
  const std::string text(fuzz::AsText(data, size));
  DateTime t{-1};
  if (!ParseDateTime(text, &t)) {
    fuzz::Require(t.seconds == -1, "a refused text changed the result");
    return 0;
  }
  // Whatever was accepted names a real moment, which reads back the same
  // in the stored form.
  const CivilTime c = ToCivil(t);
  fuzz::Require(
      c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= DaysInMonth(c.year, c.month),
      "an accepted date has an impossible day");
  DateTime again{-1};
  fuzz::Require(ParseDateTime(ToIsoText(t), &again) && again == t,
                "the stored form of an accepted date-time does not read back");
  return 0;
}
