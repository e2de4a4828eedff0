#ifndef VELMORI_AUTOPRINT_REPORT_KIND_H_
#define VELMORI_AUTOPRINT_REPORT_KIND_H_

#include <cstdint>

namespace velmori {

// The three reports of a business period. The dispatcher produces them in
// this order; each has its own tables in the master database (日報…, 月報…,
// 年報…) and its own data table (D_DDAT, D_MDAT, D_YDAT).
enum class ReportKind : int16_t {
  kDaily = 1,
  kMonthly = 2,
  kYearly = 3,
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_REPORT_KIND_H_
