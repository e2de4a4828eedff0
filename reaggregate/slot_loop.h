#ifndef VELMORI_REAGGREGATE_SLOT_LOOP_H_
#define VELMORI_REAGGREGATE_SLOT_LOOP_H_

// The slot loop of a re-aggregation: the mode's program is started once per
// slot, one at a time. A slot's program must have ended before the next one
// starts, or the next copy would see a copy still running and end at once,
// leaving its slot undone; so the loop waits for the program it started
// (its own child) and then for the running flag [SYUKEI] FLG, which any
// other aggregation program (the 30-minute run that fivecount starts, a
// scheduled run) raises while it works.

#include <functional>
#include <string>

#include "platform/datetime.h"
#include "reaggregate/reaggregate_mode.h"

namespace velmori {

// What the loop does to the world, so that a test can stand in for it.
class SlotLauncher {
 public:
  virtual ~SlotLauncher() = default;
  // Starts the command line's program as our child; false when it cannot
  // be started.
  virtual bool Start(const std::string& command_line) = 0;
  // Waits until the program that Start started has ended.
  virtual void WaitUntilEnded() = 0;
  // [SYUKEI] FLG as it reads now: "1" while an aggregation program runs,
  // "0" once it has ended, anything else when the key is missing or odd.
  virtual std::string ReadRunningFlag() = 0;
  virtual void Sleep(int ms) = 0;
};

struct SlotLoopSettings {
  int flag_poll_ms = 100;
  // How long the flag may stay up before the loop gives up. An hourly run
  // of a large plant takes a few minutes; a flag up for longer belongs to
  // a program that died without lowering it.
  int flag_limit_ms = 10 * 60 * 1000;
};

struct SlotLoopResult {
  enum class End {
    kDone,         // every slot was run
    kCancelled,    // キャンセル: stopped after the slot that was running
    kStartFailed,  // the slot's program could not be started
    kFlagStuck,    // the flag did not come down within the limit
    kFailed,       // the flag or the programs could not be reached at all
  };
  End end = End::kDone;
  DateTime slot;     // the slot at which the loop stopped (kStartFailed, kFlagStuck, kFailed)
  int started = 0;   // programs started
  std::string failure;  // what failed, for kFailed
};

// What the loop tells its window.
struct SlotLoopView {
  std::function<void(const std::string& progress_text)> show_progress;
  // Asked before each slot: true once the operator pressed キャンセル.
  std::function<bool()> cancel_requested;
};

// Runs the slots from `first` to `last` (both included, at least one) with
// the programs of `program_folder`. For each slot: show its progress text;
// when the flag reads "1", wait until it reads "0"; start the program;
// wait until it has ended; wait until the flag reads "0".
SlotLoopResult RunSlotLoop(ReaggregateMode mode, DateTime first, DateTime last,
                           const std::string& program_folder, SlotLauncher& launcher,
                           const SlotLoopView& view, const SlotLoopSettings& settings = {});

// The notice that names the slot at which the loop stopped; "" for a loop
// that ran to its end or was cancelled.
std::string SlotLoopNotice(ReaggregateMode mode, const SlotLoopResult& result);

}  // namespace velmori

#endif  // VELMORI_REAGGREGATE_SLOT_LOOP_H_
