#ifndef VELMORI_AUTOPRINT_HOUR_MINUTE_H_
#define VELMORI_AUTOPRINT_HOUR_MINUTE_H_

#include <cstdint>
#include <string>

namespace velmori {

// An operating time in minutes as hours and minutes ("1:30"); hours
// grouped ("1,000:00") from 60000 minutes with digit_grouping on. A value
// outside the 32-bit range is an overflow Failure.
std::string FormatHourMinute(double minutes, bool digit_grouping);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_HOUR_MINUTE_H_
