/*
 * Drives the collection dialog: its two stored settings are loaded and registered through the
 * shared key table, and start and stop talk to the collection engine through its window, its DDE
 * item and its programs. StartCollection first looks for the engine's window. Without the window,
 * it starts the engine program after a yes. With the window, it reads the item, checks that it is
 * a number and, when it is zero, pokes "1". StopCollection starts the stop program only while the
 * window exists. Each failure is told through the seam before kFailed is returned.
 */
#include "settings/collection.h"

#include <cstdio>

#include "platform/ipc/dde.h"
#include "platform/ipc/window_registry.h"
#include "platform/text/format.h"
#include "settings/error_notice.h"
#include "settings/key_registration.h"
#include "settings/outside_program.h"

namespace velmori {
namespace {

using S = CollectionState;
using Row = KeyRow<S>;
using namespace keys;

// clang-format off
const Row kKeys[] = {
    {.config = &kHourlyStartMinute, .label = "集計ﾀｲﾐﾝｸﾞ",
     .field = &S::minute, .shown = Shown::kEntryOrOwn,
     .control = {.kind = ControlKind::kList,
                 .face = {"cmbMin", "", "毎時間の集計ﾀｲﾐﾝｸﾞを指定します。"},
                 .grid = 0, .row = 0, .column = 1, .before = "集計ﾀｲﾐﾝｸﾞ", .after = "分"}},
    {.config = &kRawDataDay, .label = "保存期間",
     .field = &S::raw_keep_days, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox,
                 .face = {"txtSaveDay", "", "生データの保存期間を指定します。"},
                 .grid = 0, .row = 1, .column = 1, .before = "保存期間", .after = "日"}},
};
// clang-format on

bool EngineWindowThere() { return FindWindow(kEngineWindowClass, kEngineWindowCaption); }

}  // namespace

// Each minute gets two digits, so 5 gives "05"; the four-byte buffer holds two digits and the
// terminator, and the list ends with "99" after "30", 31 entries in all.
std::vector<std::string> MinuteEntries() {
  std::vector<std::string> entries;
  for (int minute = 1; minute <= 30; ++minute) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", minute);
    entries.push_back(text);
  }
  entries.push_back("99");
  return entries;
}

std::span<const KeyRow<CollectionState>> CollectionKeys() { return kKeys; }

void OpenCollection(CollectionState& state, ConfigFile& file) {
  // The list is reset before loading, so an own entry kept from an earlier open (say "45") is gone
  // when the file now holds a listed minute.
  state.minute = {MinuteEntries()};
  LoadKeys(CollectionKeys(), state, file);
}

CollectionOutcome StartCollection(CollectionState& state, MessageSeam& seam) {
  if (!EngineWindowThere()) {
    if (!seam.AskYesNo(kAskStartEngine, kNoticeTitle)) return CollectionOutcome::kNothing;
    return StartOutsideProgram(kEngineProgram, "1", seam) ? CollectionOutcome::kProgramStarted
                                                          : CollectionOutcome::kFailed;
  }
  // Each start reads the item afresh, as a link made anew would.
  state.engine_item.clear();
  const std::optional<std::string> item = DdeRequest(kEngineApplication, kEngineTopic, kEngineItem);
  if (!item) {
    seam.Notice(kEngineNoAnswerText, kNoticeTitle, MsgIcon::kExclamation);
    return CollectionOutcome::kFailed;
  }
  // Kept before the number check, so a non-numeric answer still shows in the box.
  state.engine_item = *item;
  if (!IsNumeric(*item)) {
    seam.Notice(kEngineNotNumberText + ("「" + *item + "」"), kNoticeTitle, MsgIcon::kExclamation);
    return CollectionOutcome::kFailed;
  }
  // Any nonzero number means the engine already collects, so it is only brought to the front.
  if (ToDouble(*item) != 0) {
    RequestForeground(kEngineWindowClass, kEngineWindowCaption);
    return CollectionOutcome::kEngineToFront;
  }
  // The box holds "1" before the poke, so it shows what was sent even when the poke is refused.
  state.engine_item = "1";
  if (!DdePoke(kEngineApplication, kEngineTopic, kEngineItem, state.engine_item)) {
    seam.Notice(kEnginePokeRefusedText, kNoticeTitle, MsgIcon::kExclamation);
    return CollectionOutcome::kFailed;
  }
  return CollectionOutcome::kCollectionStarted;
}

CollectionOutcome StopCollection(MessageSeam& seam) {
  if (!EngineWindowThere()) {
    seam.Notice(kCollectionStoppedText, kNoticeTitle);
    return CollectionOutcome::kNothing;
  }
  if (!seam.AskYesNo(kAskStopCollection, kNoticeTitle)) return CollectionOutcome::kNothing;
  return StartOutsideProgram(kEngineStopProgram, "", seam) ? CollectionOutcome::kProgramStarted
                                                           : CollectionOutcome::kFailed;
}

bool RegisterCollection(const CollectionState& state, ConfigFile& file, MessageSeam& seam) {
  return RegisterKeys<S>({.rows = CollectionKeys(), .question = kAskRegisterCollection}, state,
                         file, seam);
}

}  // namespace velmori
