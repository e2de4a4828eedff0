/*
 * Turns an asked stop into a user-interrupt Failure thrown at a check point, and recognises that
 * failure later by its number.
 */
#include "core/run/run_stop.h"

#include <string>

#include "core/log/error_log.h"
#include "platform/base/error.h"
#include "platform/process/stop_signal.h"

namespace velmori {

void StopIfAsked() {
  const int signal = StopSignal();
  // Zero means no stop was asked.
  if (signal == 0) return;
  throw Failure(err::kUserInterrupt, ProgramName(),
                std::string(StopSignalName(signal)) + " を受けて実行を中止しました。");
}

bool IsStop(const std::exception& e) {
  const auto* failure = dynamic_cast<const Failure*>(&e);
  return failure != nullptr && failure->number() == err::kUserInterrupt;
}

}  // namespace velmori
