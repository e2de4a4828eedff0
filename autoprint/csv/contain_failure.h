#ifndef VELMORI_AUTOPRINT_CSV_CONTAIN_FAILURE_H_
#define VELMORI_AUTOPRINT_CSV_CONTAIN_FAILURE_H_

// An exporter never lets a failure reach the dispatcher: a broken file of
// one page must not cost the run its other files.

#include <exception>

#include "core/error_log.h"
#include "platform/error.h"

namespace velmori {

// Runs `work`; a failure inside it is handed to `report` instead of being
// thrown on. Anything that is not a Failure is reported as one, with the
// program's name as its source.
template <typename Work, typename Report>
void ContainFailure(Work&& work, Report&& report) {
  try {
    work();
  } catch (const Failure& failure) {
    report(failure);
  } catch (const std::exception& e) {
    report(Failure(err::kApplicationDefined, ProgramName(), e.what()));
  }
}

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_CSV_CONTAIN_FAILURE_H_
