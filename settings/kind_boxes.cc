#include "settings/kind_boxes.h"

#include <span>

#include "core/tag_codes.h"

namespace velmori {
namespace {

using enum KindBox;

// The boxes a box clears when it reacts, in the order it clears them.
std::span<const KindBox> ClearedBy(KindBox box) {
  static constexpr KindBox kCalc[] = {chkRiki, chkPals, chkUnten, chkKakin, chkDB, chkMae};
  static constexpr KindBox kDB[] = {chkPals, chkRiki, chkCalc, chkUnten, chkKakin, chkMae};
  static constexpr KindBox kKakin[] = {chkRiki, chkPals, chkUnten, chkCalc,
                                       chkKakin2, chkDB, chkMae};
  static constexpr KindBox kKakin2[] = {chkKakin};
  static constexpr KindBox kMae[] = {chkPals, chkRiki, chkCalc, chkUnten, chkKakin, chkDB};
  static constexpr KindBox kPals[] = {chkRiki, chkCalc, chkUnten, chkKakin, chkDB, chkMae};
  static constexpr KindBox kRiki[] = {chkCalc, chkPals, chkUnten};
  static constexpr KindBox kUnten[] = {chkRiki, chkPals, chkCalc, chkKakin, chkDB, chkMae};
  switch (box) {
    case chkCalc:
      return kCalc;
    case chkDB:
      return kDB;
    case chkKakin:
      return kKakin;
    case chkKakin2:
      return kKakin2;
    case chkMae:
      return kMae;
    case chkPals:
      return kPals;
    case chkRiki:
      return kRiki;
    case chkUnten:
      return kUnten;
  }
  return {};
}

void React(KindBoxClick& click, KindBox box);

void Clear(KindBoxClick& click, KindBox box) {
  if (!click.boxes[box]) return;  // a box whose state does not change does not react
  click.boxes[box] = false;
  React(click, box);
}

void React(KindBoxClick& click, KindBox box) {
  if (!click.boxes[box] && box != chkRiki) return;
  for (KindBox other : ClearedBy(box)) Clear(click, other);
  if (box == chkUnten) click.run_time_presets = true;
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
  b[chkPals] = form.chkPals;
  b[chkRiki] = form.chkRiki;
  b[chkCalc] = form.chkCalc;
  b[chkUnten] = form.chkUnten;
  b[chkKakin] = form.chkKakin;
  b[chkKakin2] = form.chkKakin2;
  b[chkDB] = form.chkDB;
  b[chkMae] = form.chkMae;
  return b;
}

void SetKindBoxes(TagEditorState& form, const KindBoxes& b) {
  form.chkPals = b[chkPals];
  form.chkRiki = b[chkRiki];
  form.chkCalc = b[chkCalc];
  form.chkUnten = b[chkUnten];
  form.chkKakin = b[chkKakin];
  form.chkKakin2 = b[chkKakin2];
  form.chkDB = b[chkDB];
  form.chkMae = b[chkMae];
}

void ApplyRunTimePresets(TagEditorState& form) {
  form.cmbKeta.text = "0";
  form.txtMax = "60";
  form.txtMin = "0";
  form.cmbTan.text = kRunTimeUnit;
  form.CollectionOption = kRawSum;  // optGo 合計値
}

void ClickKindBox(TagEditorState& form, KindBox box) {
  const KindBoxClick click = ClickKindBox(KindBoxesOf(form), box);
  SetKindBoxes(form, click.boxes);
  if (click.run_time_presets) ApplyRunTimePresets(form);
}

}  // namespace velmori
