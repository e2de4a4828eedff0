#include "reaggregate/slot_loop.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace velmori {
namespace {

bool Cancelled(const SlotLoopView& view) {
  return view.cancel_requested && view.cancel_requested();
}

enum class FlagWait { kDown, kLimit, kCancelled };

// Waits until the flag reads "0", until the clock reaches `deadline`, or
// until キャンセル; the flag is read once more after each of them.
FlagWait WaitForFlagDown(SlotLauncher& launcher, const SlotLoopView& view,
                         const SlotLoopSettings& settings, std::chrono::milliseconds deadline) {
  while (launcher.ReadRunningFlag() != "0") {
    if (Cancelled(view)) return FlagWait::kCancelled;
    if (launcher.Clock() >= deadline) return FlagWait::kLimit;
    launcher.Sleep(settings.flag_poll);
  }
  return FlagWait::kDown;
}

// The loop itself; `result` follows it, so a failure can tell where it was.
void RunSlots(ReaggregateMode mode, DateTime first, DateTime last,
              const std::string& program_folder, SlotLauncher& launcher, const SlotLoopView& view,
              const SlotLoopSettings& settings, SlotLoopResult& result) {
  DateTime& slot = result.slot;
  slot = first;
  do {
    if (Cancelled(view)) {
      result.end = SlotLoopResult::End::kCancelled;
      return;
    }
    if (view.show_progress) view.show_progress(ProgressText(mode, slot));
    // Another aggregation program runs: the slot's program would end at once.
    if (launcher.ReadRunningFlag() == "1") {
      switch (WaitForFlagDown(launcher, view, settings, launcher.Clock() + settings.slot_limit)) {
        case FlagWait::kDown: break;
        case FlagWait::kCancelled:  // nothing of this slot has started
          result.end = SlotLoopResult::End::kCancelled;
          return;
        case FlagWait::kLimit: result.end = SlotLoopResult::End::kFlagStuck; return;
      }
    }
    if (!launcher.Start(SlotCommandLine(mode, program_folder, slot))) {
      result.end = SlotLoopResult::End::kStartFailed;
      return;
    }
    ++result.started;
    const std::chrono::milliseconds deadline = launcher.Clock() + settings.slot_limit;
    if (!launcher.WaitUntilEnded(settings.slot_limit)) {
      launcher.Stop();
      result.end = SlotLoopResult::End::kStopped;
      return;
    }
    // What the program started before it ended (fivecount's 30-minute run)
    // keeps the flag up; a program that was killed left it up for good.
    if (WaitForFlagDown(launcher, view, settings, deadline) != FlagWait::kDown) {
      result.end = SlotLoopResult::End::kFlagStuck;
      return;
    }
    slot = NextSlot(mode, slot);
  } while (slot <= last);
}

}  // namespace

std::chrono::milliseconds SlotLimit(int64_t tags) {
  // Bounded, so that no count of tags makes the limit overflow.
  constexpr int64_t kMostTags = std::numeric_limits<int>::max() / kSlotLimitPerTag.count();
  return std::max<std::chrono::milliseconds>(
      kLeastSlotLimit, std::clamp<int64_t>(tags, 0, kMostTags) * kSlotLimitPerTag);
}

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
    case SlotLoopResult::End::kStopped:
      return slot + " の再集計で" + std::string(SpecOf(mode).program) +
             "が制限時間内に終了しないため停止しました。再集計を中止します。";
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
