#ifndef VELMORI_TOOLS_SYSTEMD_UNITS_PLAN_H_
#define VELMORI_TOOLS_SYSTEMD_UNITS_PLAN_H_

// What velmori-units writes for an installation, from what it read of it.
// Everything read comes from the installation's account, which must not
// reach beyond it: a text of its goes into a unit only in a form that was
// checked (an absolute path without control characters, quotes,
// backslashes or '%', none of which systemd then reads as more than the
// path), and the account the units run as is numeric and written last.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmori {

// Why `path`, named `what` in the answer, may not go into a unit as it
// stands, or "" when it may.
std::string PathFormFault(std::string_view what, std::string_view path);

// The folder as systemd names it in a unit's instance (systemd-escape
// --path): "/srv/my plant" is "srv-my\x20plant".
std::string EscapeUnitPath(std::string_view path);

// What velmori-units read of an installation, through its one open folder.
struct InstallationLook {
  std::string folder;  // absolute, as the units see it
  uid_t owner = 0;
  gid_t group = 0;
  std::string ini;                      // VELMORI.ini, code page 932
  std::optional<std::string> raw_link;  // LX_RawData's target when it is a link
};

// The value of [Nippou] Minute that keeps the hourly aggregation off the
// schedule.
inline constexpr std::string_view kHourlyOff = "99";

struct UnitsPlan {
  std::string folder;
  std::string instance;
  uid_t owner = 0;
  gid_t group = 0;
  std::optional<int> hourly_minute;  // nothing: [Nippou] Minute is "99"
  int print_hour = 0;                // [Teiji] Hour; autoprint runs at ten past it
  // Folders outside the installation that its programs write.
  std::vector<std::string> writable;
};

// The plan, or why the installation cannot be put on the schedule
// (*fault, the plan left as it was).
std::optional<UnitsPlan> PlanUnits(const InstallationLook& look, std::string* fault);

// The units an installation has: each template's name (velmori-NAME@).
inline constexpr const char* kServiceUnits[] = {"fivecount", "hourly", "snapcount",
                                                "autoprint", "engine", "enginewatch"};
inline constexpr const char* kTimerUnits[] = {"fivecount", "hourly", "snapcount", "autoprint"};

// "velmori-NAME@INSTANCE.KIND".
std::string UnitName(std::string_view name, std::string_view instance, std::string_view kind);

// The file name of every drop-in, beneath UNIT.d/.
inline constexpr char kDropInName[] = "velmori-units.conf";

struct DropIn {
  std::string unit;  // the unit it belongs to
  std::string text;
};

// The drop-ins of the plan, each unit's once. The hourly timer has none
// while the hourly aggregation is off the schedule.
std::vector<DropIn> DropIns(const UnitsPlan& plan);

}  // namespace velmori

#endif  // VELMORI_TOOLS_SYSTEMD_UNITS_PLAN_H_
