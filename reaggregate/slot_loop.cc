#include "reaggregate/slot_loop.h"

#include <exception>

namespace velmori {
namespace {

// Waits until the flag reads "0"; false when the limit passes first.
bool WaitForFlagDown(SlotLauncher& launcher, const SlotLoopSettings& settings) {
  int waited = 0;
  while (launcher.ReadRunningFlag() != "0") {
    if (waited >= settings.flag_limit_ms) return false;
    launcher.Sleep(settings.flag_poll_ms);
    waited += settings.flag_poll_ms;
  }
  return true;
}

// The loop itself; `result` follows it, so a failure can tell where it was.
void RunSlots(ReaggregateMode mode, DateTime first, DateTime last,
              const std::string& program_folder, SlotLauncher& launcher,
              const SlotLoopView& view, const SlotLoopSettings& settings,
              SlotLoopResult& result) {
  DateTime& slot = result.slot;
  slot = first;
  do {
    if (view.cancel_requested && view.cancel_requested()) {
      result.end = SlotLoopResult::End::kCancelled;
      return;
    }
    if (view.show_progress) view.show_progress(ProgressText(mode, slot));
    // Another aggregation program runs: the slot's program would end at once.
    if (launcher.ReadRunningFlag() == "1" && !WaitForFlagDown(launcher, settings)) {
      result.end = SlotLoopResult::End::kFlagStuck;
      return;
    }
    if (!launcher.Start(SlotCommandLine(mode, program_folder, slot))) {
      result.end = SlotLoopResult::End::kStartFailed;
      return;
    }
    ++result.started;
    launcher.WaitUntilEnded();
    // What the program started before it ended (fivecount's 30-minute run)
    // keeps the flag up.
    if (!WaitForFlagDown(launcher, settings)) {
      result.end = SlotLoopResult::End::kFlagStuck;
      return;
    }
    slot = NextSlot(mode, slot);
  } while (slot <= last);
}

}  // namespace

SlotLoopResult RunSlotLoop(ReaggregateMode mode, DateTime first, DateTime last,
                           const std::string& program_folder, SlotLauncher& launcher,
                           const SlotLoopView& view, const SlotLoopSettings& settings) {
  SlotLoopResult result;
  try {
    RunSlots(mode, first, last, program_folder, launcher, view, settings, result);
  } catch (const std::exception& e) {
    // The loop runs on a thread of its own: nothing may leave it unseen.
    result.end = SlotLoopResult::End::kFailed;
    result.failure = e.what();
  }
  return result;
}

std::string SlotLoopNotice(ReaggregateMode mode, const SlotLoopResult& result) {
  const std::string slot = SlotName(mode, result.slot);
  switch (result.end) {
    case SlotLoopResult::End::kStartFailed:
      return slot + " の再集計で" + std::string(SpecOf(mode).program) +
             "を起動できませんでした。再集計を中止します。";
    case SlotLoopResult::End::kFlagStuck:
      return slot + " の再集計で集計処理の終了を確認できませんでした。再集計を中止します。";
    case SlotLoopResult::End::kFailed:
      return slot + " の再集計に失敗しました。再集計を中止します。\n" + result.failure;
    case SlotLoopResult::End::kDone:
    case SlotLoopResult::End::kCancelled: break;
  }
  return "";
}

}  // namespace velmori
