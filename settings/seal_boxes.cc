/*
 * Maps the seal-box settings onto config keys through one table: the box count, four caption texts
 * and the first-page-only check box. Opening reads each row into SealBoxState, and the count
 * chooser only accepts counts within range. Registration writes the rows through RegisterKeys,
 * with no checks beyond those of the table itself.
 */
#include "settings/seal_boxes.h"

#include "settings/key_registration.h"

namespace velmori {
namespace {

using S = SealBoxState;
using namespace keys;

// The tip shown on all four caption boxes.
constexpr char kCaptionTip[] = "全角４文字以内";

// The count options and the caption boxes stand as the form lays them out.
// clang-format off
const KeyRow<S> kKeys[] = {
    {.config = &kSealBoxCount, .label = "印鑑欄数",
     .field = &S::box_count, .shown = Shown::kCountUpTo, .max = kMaxSealBoxes},
    {.config = &kSealBoxTitle[0], .label = "印鑑欄1",
     .field = &S::caption1, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtName(0)", "", kCaptionTip}}},
    {.config = &kSealBoxTitle[1], .label = "印鑑欄2",
     .field = &S::caption2, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtName(1)", "", kCaptionTip}}},
    {.config = &kSealBoxTitle[2], .label = "印鑑欄3",
     .field = &S::caption3, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtName(2)", "", kCaptionTip}}},
    {.config = &kSealBoxTitle[3], .label = "印鑑欄4",
     .field = &S::caption4, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtName(3)", "", kCaptionTip}}},
    {.config = &kSealsOnFirstPageOnly, .label = "1ページ目のみ",
     .field = &S::first_page_only, .shown = Shown::kOnWhenNonZero,
     .control = {.kind = ControlKind::kCheckBox,
                 .face = {"Check1", "1ページ目のみ", "チェックすると1ページ目のみ印鑑欄が出ます。"}}},
};
// clang-format on

}  // namespace

std::span<const KeyRow<SealBoxState>> SealBoxKeys() { return kKeys; }

void OpenSealBoxes(SealBoxState& state, ConfigFile& file) {
  // Reads the four captions, then the count, then the check box. The numbers are positions in
  // kKeys, so reordering the table changes what each step reads.
  for (int row : {1, 2, 3, 4, 0, 5}) LoadKey(kKeys[row], state, file);
}

void ChooseSealCount(SealBoxState& state, int count) {
  // A count below 0 or above kMaxSealBoxes is ignored, and the count shown before stays.
  if (count >= 0 && count <= kMaxSealBoxes) state.box_count = count;
}

bool RegisterSealBoxes(const SealBoxState& state, ConfigFile& file, MessageSeam& seam) {
  return RegisterKeys<S>({.rows = SealBoxKeys()}, state, file, seam);
}

}  // namespace velmori
