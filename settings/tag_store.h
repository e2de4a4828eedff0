#ifndef VELMORI_SETTINGS_TAG_STORE_H_
#define VELMORI_SETTINGS_TAG_STORE_H_

// Storing the tag editor's contents into the tag master M_TAG: a new row
// (追加登録) or over the row shown (上書登録). The kind boxes decide P種別,
// the first checked in the order 積算差分, 力率, 計算, 運転時間, EXCEL書込,
// DBリンク, 1時間前 winning; a heading or unit name its table does not hold
// yet is added there; formula operands are stored as the TAG_ID of the
// tag of that name. Fields that only another kind writes are left as the
// row holds them. Every name is looked up as a value, never as SQL text.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "platform/notice/message_seam.h"
#include "settings/busy.h"
#include "settings/heading_editor.h"
#include "settings/tag_form.h"
#include "settings/tag_sets.h"

namespace velmori {

// The P種別 the kind boxes give, the first box checked winning; nothing for
// 力率 without a power-factor option, which leaves the stored kind alone.
std::optional<int16_t> TagKindOnScreen(const TagEditorState& form);

inline constexpr char kAddTagFailed[] = "追加エラー ｴﾗｰ番号 ";
inline constexpr char kUpdateTagFailed[] = "登録エラー ｴﾗｰ番号 ";

// 追加登録: adds a row from the editor and the formula dialog. The new row
// then is the current one and is shown, so that an overwrite or a delete
// that follows acts on it and never on the tag shown before. A failure
// (a text that is no number, a refusal of the database) is told with
// kAddTagFailed and the failure; nothing of the tag is stored then, and
// the editor keeps its contents. Returns whether the row was stored. The
// storing and the showing run through `busy`.
bool AddTag(TagStore& store, TagEditorState& form, CalcFormState& calc, MessageSeam& seam,
            const BusyRunner& busy = RunPlainly);

// 上書登録: overwrites the current row the same way; kUpdateTagFailed on
// failure (also when there is no current row).
bool UpdateTag(TagStore& store, const TagEditorState& form, const CalcFormState& calc,
               MessageSeam& seam, const BusyRunner& busy = RunPlainly);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_TAG_STORE_H_
