#ifndef VELMORI_SETTINGS_KIND_BOXES_H_
#define VELMORI_SETTINGS_KIND_BOXES_H_

// The kind boxes of the tag editor and how they answer a click. A box
// that the engineer ticks clears the boxes of the kinds it excludes, one
// after another; each box so cleared reacts in turn before the next is
// cleared. Only 力率 (chkRiki, never shown, ticked only by showing a
// power-factor tag) reacts to being cleared as well, and its reaction
// clears 計算, 積算差分 and 運転時間: so while a power-factor tag is shown
// the first click on one of those three ends with the box cleared again,
// and only a second click ticks it. Ticking 運転時間 also presets the
// limits, format, unit and collection kind of an operating-time tag.
//
// Showing or clearing a tag sets the boxes directly and none of this runs.

#include <array>
#include <cstddef>

#include "settings/tag_form.h"

namespace velmori {

enum class KindBox {
  kPulseCounter,
  kPowerFactor,
  kCalculated,
  kRunTime,
  kExcelResult,
  kExcelReadLink,
  kOdbc,
  kHourBefore
};
inline constexpr size_t kKindBoxCount = 8;

struct KindBoxes {
  std::array<bool, kKindBoxCount> ticked{};

  bool& operator[](KindBox box) { return ticked[static_cast<size_t>(box)]; }
  bool operator[](KindBox box) const { return ticked[static_cast<size_t>(box)]; }
  bool operator==(const KindBoxes&) const = default;
};

struct KindBoxClick {
  KindBoxes boxes;
  // 運転時間 was ticked: its presets apply, even when the box itself ends
  // cleared by 力率's reaction.
  bool run_time_presets = false;
};

// The engineer's click on `box` turns it over; the reactions follow.
KindBoxClick ClickKindBox(KindBoxes boxes, KindBox box);

KindBoxes KindBoxesOf(const TagEditorState& form);
void SetKindBoxes(TagEditorState& form, const KindBoxes& boxes);

// The presets of an operating-time tag: 小数点位置 "0", 最大値 "60", 最小値
// "0", the unit "<時:分>" typed into its box, 収集種別 合計値.
inline constexpr char kRunTimeUnit[] = "<時:分>";
void ApplyRunTimePresets(TagEditorState& form);

// A click on a kind box of the editor: the boxes, then the presets.
void ClickKindBox(TagEditorState& form, KindBox box);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_KIND_BOXES_H_
