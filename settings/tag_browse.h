#ifndef VELMORI_SETTINGS_TAG_BROWSE_H_
#define VELMORI_SETTINGS_TAG_BROWSE_H_

// The tag editor's other direction: showing the current row of
// TagBrowseSet exactly as stored, clearing the editor for a new tag,
// deleting the tag shown and finding a tag by its number. Showing sets the
// kind boxes directly: none of the reactions a click on them has runs.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/notice/message_seam.h"
#include "settings/busy.h"
#include "settings/tag_form.h"
#include "settings/tag_sets.h"

namespace velmori {

inline constexpr char kNothingToDelete[] = "削除するデータがありません";
inline constexpr char kTagToDeleteNotFound[] = "削除するデータが見つかりません";
inline constexpr char kNothingToFind[] = "検索するデータがありません";
inline constexpr char kTagNotFound[] = "指定したタグ名は見つかりませんでした";
// Our own notices for a database that fails while a tag is shown, deleted
// or looked for.
inline constexpr char kShowTagFailed[] = "表示エラー ｴﾗｰ番号 ";
inline constexpr char kDeleteTagFailed[] = "削除エラー ｴﾗｰ番号 ";
inline constexpr char kFindTagFailed[] = "検索エラー ｴﾗｰ番号 ";

// A tag number typed or held as text; a text that is no whole number is
// the number of no tag.
std::optional<int64_t> TagNumber(std::string_view text);

// Shows the current row of TagBrowseSet (the editor cleared when the set
// holds no row). For a calculated tag the formula dialog shows its
// operands by name; for other kinds it keeps what it holds. Throws on a
// database failure.
void ShowTag(TagStore& store, TagEditorState& form, CalcFormState& calc);

// The editor as for a new tag; no record set moves, frmCalc is kept.
void ClearTagForm(TagEditorState& form);

// Deletes the tag whose number txtTagID shows, then shows the first tag
// (or the cleared editor when none is left). Nothing that refers to the
// tag elsewhere is touched. The database work runs through `busy`.
void DeleteTag(TagStore& store, TagEditorState& form, CalcFormState& calc, MessageSeam& seam,
               const BusyRunner& busy = RunPlainly);

// Makes the tag numbered `id` current and shows it, through `busy`.
void FindTagById(TagStore& store, TagEditorState& form, CalcFormState& calc, MessageSeam& seam,
                 std::string_view id, const BusyRunner& busy = RunPlainly);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_TAG_BROWSE_H_
