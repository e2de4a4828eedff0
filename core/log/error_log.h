#ifndef VELMORI_CORE_LOG_ERROR_LOG_H_
#define VELMORI_CORE_LOG_ERROR_LOG_H_

// The daily error log LXLOG/YYYYMMDD.TXT beneath the program folder: one
// line appended per event, in CP932 with CR LF, dated by the wall clock
// (not by the period being aggregated).

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/text/datetime.h"

namespace velmori {

// Logged once per run when a database lies on a network file system, with
// its path as the value.
inline constexpr std::string_view kNetworkDatabaseMessage =
    "ﾈｯﾄﾜｰｸ上のDBです(同時に書込めるのは1台のPCのみ)";

// Index every caller of the system passes.
constexpr int16_t kErrorLogIndex = 999;

// "yyyy/m/d  hh:nn:ss    " + message + "   Value:" + value + "   Index:" + index.
std::string ErrorLogLine(DateTime at, std::string_view message, std::string_view value,
                         int16_t index);
// "ｴﾗｰ番号 " + number (a blank before a non-negative one) + source +
// " でｴﾗｰが発生しました。" + CR + description.
std::string FailureDetail(const Failure& failure);

// The log of `day` beneath `program_folder`.
std::filesystem::path ErrorLogPath(const std::filesystem::path& program_folder, DateTime day);

// Appends one line to today's log, making LXLOG when it is missing. A log
// that cannot be written is a Failure of the caller.
void WriteErrorLog(std::string_view message, std::string_view value,
                   int16_t index = kErrorLogIndex);

// The two-line report of a run's error handler: the phase text, then the
// failure's detail, each with the run's slot (SlotNaming) as its value. It
// never throws: a handler must still reset the flag and end when its own
// lines cannot be written, so a log that fails here is told on standard
// error instead.
void ReportRunFailure(std::string_view phase_text, const Failure& failure) noexcept;

// While one lives, the lines of ReportRunFailure give `name` as their
// value: the program and the slot it was started for, as the command line
// that aggregates that slot again takes them ("fivecount 2024/01/05
// 10:35:00"), so an operator or a script knows what to give 再集計 without
// guessing from the time of the line. Outside a run the value stays empty.
class SlotNaming {
 public:
  explicit SlotNaming(std::string name);
  ~SlotNaming();
  SlotNaming(const SlotNaming&) = delete;
  SlotNaming& operator=(const SlotNaming&) = delete;
};

// The name of the slot in hand, or "" when no run names one.
const std::string& NamedSlot();

// A failure of any kind, as a run's handler reports it: one of ours as it
// stands, any other as an application-defined failure of this program.
Failure AsFailure(const std::exception& e);

// Name that failures raised by the programs' own routines carry as their
// source, as the runtime named the program that raised them. Also makes
// the program log, once, that it opened a database on a network file
// system, and name its connections to a database server
// ServerApplicationNameOf(name).
void SetProgramName(std::string name);
const std::string& ProgramName();

// "velmori-" and the program's name, in ASCII: "velmori-hourly" for 集計,
// "velmori-reaggregate" for 再集計, "velmori-settings" for 設定,
// "velmori-fivecount" for fivecount.
std::string ServerApplicationNameOf(const std::string& program);

}  // namespace velmori

#endif  // VELMORI_CORE_LOG_ERROR_LOG_H_
