#ifndef VELMORI_CORE_PERIODS_PURGE_KEY_H_
#define VELMORI_CORE_PERIODS_PURGE_KEY_H_

// The one period key that each run deletes from the daily, monthly and
// yearly tables, derived from the run's current business keys and the
// retention in years.

#include <cstdint>
#include <string>

namespace velmori {

// Each of these first takes the retention as years x 365 days in 16-bit
// arithmetic, so 90 years or more is an overflow Failure in all three.
// A key that cannot be read back is a type-mismatch Failure.
//
// A retention below 1 gives the current key (0) or a future one: the
// caller must not purge with it.

// The business day less years x 365 days, "yyyy/m/d".
std::string ExpiredDayKey(const std::string& business_day_key, int16_t years);
// The first day of the business month less years x 365 days, "yyyy/m":
// for 1 to 89 years always the same month, that many years earlier.
std::string ExpiredMonthKey(const std::string& business_month_key, int16_t years);
// The business year less years.
std::string ExpiredYearKey(const std::string& business_year_key, int16_t years);

}  // namespace velmori

#endif  // VELMORI_CORE_PERIODS_PURGE_KEY_H_
