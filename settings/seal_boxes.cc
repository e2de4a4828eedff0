#include "settings/seal_boxes.h"

#include "settings/error_notice.h"

namespace velmori {
namespace {

using S = SealBoxState;

const KeyRow<S> kKeys[] = {
    {.section = "Inkan", .key = "Kosuu", .control = "optInkan", .label = "印鑑欄数",
     .field = &S::box_count, .shown = Shown::kCountUpTo, .fallback = "0", .max = kMaxSealBoxes},
    {.section = "Inkan", .key = "Name1", .control = "txtName(0)", .label = "印鑑欄1",
     .field = &S::caption1, .shown = Shown::kText},
    {.section = "Inkan", .key = "Name2", .control = "txtName(1)", .label = "印鑑欄2",
     .field = &S::caption2, .shown = Shown::kText},
    {.section = "Inkan", .key = "Name3", .control = "txtName(2)", .label = "印鑑欄3",
     .field = &S::caption3, .shown = Shown::kText},
    {.section = "Inkan", .key = "Name4", .control = "txtName(3)", .label = "印鑑欄4",
     .field = &S::caption4, .shown = Shown::kText},
    {.section = "Inkan", .key = "Flg", .control = "Check1", .label = "1ページ目のみ",
     .field = &S::first_page_only, .shown = Shown::kOnWhenNonZero},
};

}  // namespace

std::span<const KeyRow<SealBoxState>> SealBoxKeys() { return kKeys; }

void OpenSealBoxes(SealBoxState& state, ConfigFile& file) {
  for (int row : {1, 2, 3, 4, 0, 5}) LoadKey(kKeys[row], state, file);
}

void ChooseSealCount(SealBoxState& state, int count) {
  if (count >= 0 && count <= kMaxSealBoxes) state.box_count = count;
}

bool RegisterSealBoxes(const SealBoxState& state, ConfigFile& file, MessageSeam& seam) {
  if (!CheckKeys(SealBoxKeys(), state, seam)) return false;
  if (!seam.AskYesNo(kAskRegister, kNoticeTitle)) return false;
  WriteKeys(SealBoxKeys(), state, file, seam);
  return true;
}

}  // namespace velmori
