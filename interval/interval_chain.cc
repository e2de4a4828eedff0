/*
 * Builds the next chain command line from the build's fields. It requires the slot's half_flag to
 * match, refuses when the build forbids an argument and this run had one, and appends the slot's
 * end with seconds zeroed when the build passes it.
 */
#include "interval/interval_chain.h"

#include "platform/text/format.h"

namespace velmori {

std::optional<std::string> ChainCommandLine(const IntervalBuild& build, const IntervalSlot& slot,
                                            bool had_argument) {
  if (slot.half_flag != build.next_at_half_flag) return std::nullopt;
  if (build.next_only_without_argument && had_argument) return std::nullopt;
  std::string line(build.next_program);
  if (build.next_gets_slot) line += " " + FormatDateTime(slot.end, "yyyy/mm/dd hh:nn:00");
  return line;
}

}  // namespace velmori
