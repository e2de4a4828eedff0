#ifndef VELMORI_AUTOPRINT_CSV_CONTAIN_FAILURE_H_
#define VELMORI_AUTOPRINT_CSV_CONTAIN_FAILURE_H_

// An exporter never lets a failure reach the dispatcher: a broken file of
// one page must not cost the run its other files. The run remembers it,
// so it does not end as if every file had been made.

#include <exception>

#include "autoprint/report_state.h"
#include "core/log/error_log.h"
#include "platform/base/error.h"

namespace velmori {

// Runs `work`; a failure inside it is handed to `report` instead of being
// thrown on, and marks the run's output as failed. Anything that is not a
// Failure is reported as one, with the program's name as its source.
template <typename Work, typename Report>
void ContainFailure(AutoprintRun& run, Work&& work, Report&& report) {
  try {
    work();
  } catch (const Failure& failure) {
    run.output_failed = true;
    report(failure);
  } catch (const std::exception& e) {
    run.output_failed = true;
    report(Failure(err::kApplicationDefined, ProgramName(), e.what()));
  }
}

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_CSV_CONTAIN_FAILURE_H_
