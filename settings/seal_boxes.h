#ifndef VELMORI_SETTINGS_SEAL_BOXES_H_
#define VELMORI_SETTINGS_SEAL_BOXES_H_

// The seal-box settings, frmInkan: how many seal boxes the report sheets
// carry (none to four), the caption of each, and whether only the first
// page has them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/notice/message_seam.h"
#include "settings/config_file.h"
#include "settings/key_table.h"

namespace velmori {

struct SealBoxState {
  // The current count, 0 to 4: the selected option of optInkan(0) to
  // optInkan(4).
  int32_t box_count = 0;
  // txtName(0) to txtName(3): the captions of boxes 1 to 4. A hidden box
  // keeps its caption, and registration writes all four.
  std::string caption1, caption2, caption3, caption4;
  bool first_page_only = false;  // 1ページ目のみ
};

inline constexpr int kMaxSealBoxes = 4;
// A caption holds at most four full-width characters.
inline constexpr size_t kSealCaptionBytes = 8;

// The keys in the order registration writes them; opening reads the four
// captions first, then the count, then the first-page flag.
std::span<const KeyRow<SealBoxState>> SealBoxKeys();

// Opening. A count that is missing or no whole number from 0 to 4 shows
// none; a first-page flag that is missing or no number shows off.
void OpenSealBoxes(SealBoxState& state, ConfigFile& file);
// A click on a count option.
void ChooseSealCount(SealBoxState& state, int count);
// Whether box `index` (0 for box 1) shows for the current count.
inline bool SealBoxShown(const SealBoxState& state, int index) { return index < state.box_count; }

// "登  録": the check, the question, the keys written. True when written.
bool RegisterSealBoxes(const SealBoxState& state, ConfigFile& file, MessageSeam& seam);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_SEAL_BOXES_H_
