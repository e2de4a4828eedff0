/*
 * Works out what a click on the tag editor's kind boxes does. ClickKindBox flips the clicked box
 * and calls React, which walks that box's ClearedBy list. Clear unticks each ticked box in the
 * list and runs React on it before the next, so clearing cascades depth-first through one shared
 * KindBoxClick. The TagEditorState overload copies the form's flags in, runs the pure version,
 * writes the boxes back and applies the run-time presets last.
 */
#include "settings/kind_boxes.h"

#include <span>

#include "core/tags/tag_codes.h"

namespace velmori {
namespace {

using enum KindBox;

// The boxes a box clears when it reacts, in the order it clears them.
std::span<const KindBox> ClearedBy(KindBox box) {
  static constexpr KindBox kCalc[] = {kPowerFactor, kPulseCounter, kRunTime,
                                      kExcelResult, kOdbc,         kHourBefore};
  static constexpr KindBox kDB[] = {kPulseCounter, kPowerFactor, kCalculated,
                                    kRunTime,      kExcelResult, kHourBefore};
  static constexpr KindBox kKakin[] = {kPowerFactor,   kPulseCounter, kRunTime,   kCalculated,
                                       kExcelReadLink, kOdbc,         kHourBefore};
  static constexpr KindBox kKakin2[] = {kExcelResult};
  static constexpr KindBox kMae[] = {kPulseCounter, kPowerFactor, kCalculated,
                                     kRunTime,      kExcelResult, kOdbc};
  static constexpr KindBox kPals[] = {kPowerFactor, kCalculated, kRunTime,
                                      kExcelResult, kOdbc,       kHourBefore};
  static constexpr KindBox kRiki[] = {kCalculated, kPulseCounter, kRunTime};
  static constexpr KindBox kUnten[] = {kPowerFactor, kPulseCounter, kCalculated,
                                       kExcelResult, kOdbc,         kHourBefore};
  switch (box) {
    case kCalculated: return kCalc;
    case kOdbc: return kDB;
    case kExcelResult: return kKakin;
    case kExcelReadLink: return kKakin2;
    case kHourBefore: return kMae;
    case kPulseCounter: return kPals;
    case kPowerFactor: return kRiki;
    case kRunTime: return kUnten;
  }
  // Every KindBox value has a case above, so this is reached only by a value outside the enum, and
  // an empty span clears nothing.
  return {};
}

void React(KindBoxClick& click, KindBox box);

void Clear(KindBoxClick& click, KindBox box) {
  if (!click.boxes[box]) return;  // a box whose state does not change does not react
  click.boxes[box] = false;
  // The cascade ends because Clear acts only on a ticked box and nothing in it ticks one, so each
  // box is cleared at most once.
  React(click, box);
}

void React(KindBoxClick& click, KindBox box) {
  // A clear box has nothing to exclude, except kPowerFactor, which reacts after being cleared.
  // Example from R, clicking C: C is ticked and its list first clears R. R's reaction clears C
  // again, and C then stops here. The rest are already clear, so no box ends ticked.
  if (!click.boxes[box] && box != kPowerFactor) return;
  for (KindBox other : ClearedBy(box)) Clear(click, other);
  // Set after the loop, so it holds even when R's reaction has just cleared U again. A U clicked
  // clear stopped above and never gets here.
  if (box == kRunTime) click.run_time_presets = true;
}

}  // namespace

KindBoxClick ClickKindBox(KindBoxes boxes, KindBox box) {
  KindBoxClick click{boxes, false};
  click.boxes[box] = !click.boxes[box];
  React(click, box);
  return click;
}

KindBoxes KindBoxesOf(const TagEditorState& form) {
  KindBoxes b;
  b[kPulseCounter] = form.pulse_counter;
  b[kPowerFactor] = form.power_factor;
  b[kCalculated] = form.calculated;
  b[kRunTime] = form.run_time;
  b[kExcelResult] = form.excel_result;
  b[kExcelReadLink] = form.excel_read_link;
  b[kOdbc] = form.odbc;
  b[kHourBefore] = form.hour_before;
  return b;
}

void SetKindBoxes(TagEditorState& form, const KindBoxes& b) {
  form.pulse_counter = b[kPulseCounter];
  form.power_factor = b[kPowerFactor];
  form.calculated = b[kCalculated];
  form.run_time = b[kRunTime];
  form.excel_result = b[kExcelResult];
  form.excel_read_link = b[kExcelReadLink];
  form.odbc = b[kOdbc];
  form.hour_before = b[kHourBefore];
}

void ApplyRunTimePresets(TagEditorState& form) {
  form.display_format.text = "0";
  form.upper_limit = "60";
  form.lower_limit = "0";
  form.unit.text = kRunTimeUnit;
  form.collection_kind = kRawSum;  // optGo 合計値
}

void ClickKindBox(TagEditorState& form, KindBox box) {
  const KindBoxClick click = ClickKindBox(KindBoxesOf(form), box);
  SetKindBoxes(form, click.boxes);
  if (click.run_time_presets) ApplyRunTimePresets(form);
}

}  // namespace velmori
