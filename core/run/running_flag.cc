/*
 * Writes the running flag, falling back to the error log and then to standard error so that no
 * failure leaves this noexcept function.
 */
#include "core/run/running_flag.h"

#include <exception>
#include <iostream>

#include "core/config/config.h"
#include "core/log/error_log.h"

namespace velmori {

void SetRunningFlag(bool running) noexcept {
  const char* value = running ? "1" : "0";
  if (WriteConfigValue(keys::kAggregationRunningFlag, value)) return;
  try {
    WriteErrorLog("SYUKEI FLG書込みエラー発生", value, kErrorLogIndex);
  } catch (const std::exception& e) {
    std::cerr << "SYUKEI FLG書込みエラー発生 (" << value << "); " << e.what() << "\n";
  }
}

}  // namespace velmori
