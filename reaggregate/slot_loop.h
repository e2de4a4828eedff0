#ifndef VELMORI_REAGGREGATE_SLOT_LOOP_H_
#define VELMORI_REAGGREGATE_SLOT_LOOP_H_

// The slot loop of a re-aggregation: the mode's program is started once per
// slot, one at a time. A slot's program must have ended before the next one
// starts, or the next copy would see a copy still running and end at once,
// leaving its slot undone; so the loop waits for the program it started
// (its own child) and then for the running flag [SYUKEI] FLG, which any
// other aggregation program (the 30-minute run that fivecount starts, a
// scheduled run) raises while it works. Neither wait is endless: a slot has
// a time limit for both, and キャンセル ends a wait for the flag.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/text/datetime.h"
#include "reaggregate/reaggregate_mode.h"

namespace velmori {

// What the loop does to the world, so that a test can stand in for it.
class SlotLauncher {
 public:
  virtual ~SlotLauncher() = default;
  // Starts the command line's program as our child; false when it cannot
  // be started.
  virtual bool Start(const std::string& command_line) = 0;
  // Waits until the program that Start started has ended, but no longer
  // than `limit`; true when it has ended.
  virtual bool WaitUntilEnded(std::chrono::milliseconds limit) = 0;
  // Ends the program that Start started, which has not ended by itself,
  // and waits until it has gone.
  virtual void Stop() = 0;
  // [SYUKEI] FLG as it reads now: "1" while an aggregation program runs,
  // "0" once it has ended, anything else when the key is missing or odd.
  virtual std::string ReadRunningFlag() = 0;
  virtual void Sleep(std::chrono::milliseconds pause) = 0;
  // A steady clock, for the time limit.
  virtual std::chrono::milliseconds Clock() = 0;
};

// A slot's time limit: four times what a paced hourly run takes (10 ms per
// tag for the hour and for each of its two roll-ups), so that no healthy
// run reaches it, and never less than ten minutes, which leaves a small
// plant's office and data sources their time. A program that hangs is
// stopped within ten minutes on a plant of up to 5,000 tags.
constexpr std::chrono::minutes kLeastSlotLimit{10};
constexpr std::chrono::milliseconds kSlotLimitPerTag{4 * 3 * 10};

// The slot's time limit for an installation of `tags` tags.
std::chrono::milliseconds SlotLimit(int64_t tags);

struct SlotLoopSettings {
  std::chrono::milliseconds flag_poll{100};
  // How long a slot may take from the start of its program until the flag
  // is down, and how long another program's flag may hold the start. A
  // program still running at the limit hangs and is stopped; a flag up
  // past it belongs to a program that died without lowering it.
  std::chrono::milliseconds slot_limit = kLeastSlotLimit;
};

struct SlotLoopResult {
  enum class End {
    kDone,         // every slot was run
    kCancelled,    // キャンセル: stopped after the slot that was running
    kStartFailed,  // the slot's program could not be started
    kStopped,      // the slot's program ran past the limit and was stopped
    kFlagStuck,    // the flag did not come down within the limit, or
                   // キャンセル ended the wait for it
    kFailed,       // the flag or the programs could not be reached at all
  };
  End end = End::kDone;
  DateTime slot;        // the slot at which the loop stopped (all but kDone, kCancelled)
  int started = 0;      // programs started
  std::string failure;  // what failed, for kFailed
};

// What the loop tells its window.
struct SlotLoopView {
  std::function<void(const std::string& progress_text)> show_progress;
  // Asked before each slot and while the flag is waited for: true once the
  // operator pressed キャンセル. A slot's program is never cut short by it.
  std::function<bool()> cancel_requested;
};

// Runs the slots from `first` to `last` (both included, at least one) with
// the programs of `program_folder`. For each slot: show its progress text;
// when the flag reads "1", wait until it reads "0"; start the program;
// wait until it has ended; wait until the flag reads "0". A program still
// running at the slot's limit is stopped, and the loop stops there.
SlotLoopResult RunSlotLoop(ReaggregateMode mode, DateTime first, DateTime last,
                           const std::string& program_folder, SlotLauncher& launcher,
                           const SlotLoopView& view, const SlotLoopSettings& settings = {});

// The notice that names the slot at which the loop stopped; "" for a loop
// that ran to its end or was cancelled.
std::string SlotLoopNotice(ReaggregateMode mode, const SlotLoopResult& result);

}  // namespace velmori

#endif  // VELMORI_REAGGREGATE_SLOT_LOOP_H_
