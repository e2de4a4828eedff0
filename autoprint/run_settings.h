#ifndef VELMORI_AUTOPRINT_RUN_SETTINGS_H_
#define VELMORI_AUTOPRINT_RUN_SETTINGS_H_

#include "autoprint/report_state.h"

namespace velmori {

// The printing and export keys of VELMORI.ini, in the order the run has
// always read them ([DB] Name, read before the databases open, is not
// among them). A numeric key that is missing, empty, no number or outside
// the 16-bit range throws, also when its report is not due: the run's
// handler ends the run before any report is made. Nothing is defaulted or
// written back.
RunSettings ReadRunSettings();

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_RUN_SETTINGS_H_
