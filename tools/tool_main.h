#ifndef VELMORI_TOOLS_TOOL_MAIN_H_
#define VELMORI_TOOLS_TOOL_MAIN_H_

// The last handler of the command-line tools: a failure that escapes a
// tool's work is told on standard error, on one line after the tool's lead,
// and ends the tool with status 1 instead of aborting it.

#include <cstdio>
#include <exception>
#include <utility>

#include "platform/base/error.h"

namespace velmori {

// How the line words a Failure. Anything else thrown reads
// "<lead>: <what>".
enum class FailureWording {
  kDescriptionNumber,  // "<lead>: <description> (<number>)"
  kNumberSource,       // "<lead> (<number> <source>): <description>"
};

// Tells `e` on standard error; gives the status a failed tool ends with.
inline int TellToolFailure(const char* lead, FailureWording wording, const std::exception& e) {
  if (const auto* f = dynamic_cast<const Failure*>(&e)) {
    if (wording == FailureWording::kNumberSource) {
      std::fprintf(stderr, "%s (%d %s): %s\n", lead, f->number(), f->source().c_str(),
                   f->description().c_str());
    } else {
      std::fprintf(stderr, "%s: %s (%d)\n", lead, f->description().c_str(), f->number());
    }
  } else {
    std::fprintf(stderr, "%s: %s\n", lead, e.what());
  }
  return 1;
}

// work() gives the tool's exit status; a failure thrown out of it is told
// and gives 1.
template <typename Work>
int RunTool(const char* lead, Work&& work,
            FailureWording wording = FailureWording::kDescriptionNumber) {
  try {
    return std::forward<Work>(work)();
  } catch (const std::exception& e) {
    return TellToolFailure(lead, wording, e);
  }
}

}  // namespace velmori

#endif  // VELMORI_TOOLS_TOOL_MAIN_H_
