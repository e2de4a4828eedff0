#ifndef VELMORI_SETTINGS_COLLECTION_H_
#define VELMORI_SETTINGS_COLLECTION_H_

// Collection start and stop, frmSyuSyu: the collection engine started or
// told to collect, the engine's stop program started, and two settings of
// the collection side kept for the engine's scheduler.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/notice/message_seam.h"
#include "settings/config_file.h"
#include "settings/key_table.h"

namespace velmori {

// The engine's main window, its conversation and its programs.
inline constexpr char kEngineWindowClass[] = "ThunderRT6FormDC";
inline constexpr char kEngineWindowCaption[] = "LxEngine";
inline constexpr char kEngineApplication[] = "LxEngine";
inline constexpr char kEngineTopic[] = "form1";
inline constexpr char kEngineItem[] = "txtDDE";
inline constexpr char kEngineProgram[] = "LxEngine.exe";
inline constexpr char kEngineStopProgram[] = "LXEnd.exe";

// The minutes offered: "01" to "30", then "99".
std::vector<std::string> MinuteEntries();

struct CollectionState {
  PickList minute{MinuteEntries()};
  std::string raw_keep_days;
  // The hidden box that holds the engine's item as it was read last.
  std::string engine_item;
};

// [Nippou] Minute and [RawData] Day, in the order they are read and
// written. A stored minute the list does not offer stays as an entry of
// its own, so registering never exchanges it unasked.
std::span<const KeyRow<CollectionState>> CollectionKeys();

inline constexpr char kAskStartEngine[] = "収集プログラムを実行します よろしいですか？";
inline constexpr char kAskStopCollection[] = "収集を停止します よろしいですか？";
inline constexpr char kCollectionStoppedText[] = "収集は停止しています。";
inline constexpr char kAskRegisterCollection[] = "登録します よろしいですか？";
// What the engine's window being there without an answer tells: the
// conversation could not be had, the item is no number, or the engine
// refused to start collecting.
inline constexpr char kEngineNoAnswerText[] = "収集プログラムから収集状態を読み込めませんでした。";
// The item's text follows in 「」.
inline constexpr char kEngineNotNumberText[] = "収集プログラムの収集状態が数値ではありません";
inline constexpr char kEnginePokeRefusedText[] = "収集プログラムが収集開始を受け付けませんでした。";

void OpenCollection(CollectionState& state, ConfigFile& file);

enum class CollectionOutcome {
  kEngineToFront,      // collecting already: its window to the front
  kCollectionStarted,  // "1" poked to the engine
  kProgramStarted,     // the engine, or its stop program, started
  kNothing,            // No to the question, or nothing to stop
  kFailed,             // told to the engineer
};

// "収集開始": a running engine is asked whether it collects (its item read
// into txtDDEPoke) and told to when it does not; no engine is started
// after the question.
CollectionOutcome StartCollection(CollectionState& state, MessageSeam& seam);
// "収集終了": the stop program started after the question when the engine
// runs; otherwise the notice that collection is stopped.
CollectionOutcome StopCollection(MessageSeam& seam);

// "登  録": the check, the question, the two keys written. True when written.
bool RegisterCollection(const CollectionState& state, ConfigFile& file, MessageSeam& seam);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_COLLECTION_H_
