#ifndef VELMORI_SETTINGS_HEADING_EDITOR_H_
#define VELMORI_SETTINGS_HEADING_EDITOR_H_

// The heading and unit editor: lists the names of one of the four name
// tables the tags point to (大項目情報, 中項目情報, 小項目情報, M_UNIT), and
// adds, renames and deletes them. The row with key 1 stands for "no
// heading" (no unit) and is never listed here, so it is never renamed or
// deleted. Nothing cascades to the tags: a renamed row renames the heading
// of every tag that points to it; a deleted row leaves their keys alone.
//
// The dialog's state is a plain struct; each button is a function over it,
// the master database and the message seam.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "platform/notice/message_seam.h"
#include "settings/busy.h"

namespace velmori {

enum class HeadingKind { kMajor, kMiddle, kMinor, kUnit };

struct HeadingTableInfo {
  const char* word;       // the kind box's entry: 大項目, 中項目, 小項目, 単位
  const char* table;      // 大項目情報, 中項目情報, 小項目情報, M_UNIT
  const char* key_field;  // 大項目NO, 中項目NO, 小項目NO, 単位NO
  size_t max_chars;       // the longest name the editor takes
};

// The kind box's entries, in their order.
inline constexpr HeadingKind kHeadingKinds[] = {HeadingKind::kMajor, HeadingKind::kMiddle,
                                                HeadingKind::kMinor, HeadingKind::kUnit};
const HeadingTableInfo& HeadingTableOf(HeadingKind kind);
// A kind's headings in the order of their names, as every list of them
// shows them.
std::string HeadingListSql(HeadingKind kind);

// The key that stands for no heading and no unit.
inline constexpr int64_t kNoHeadingKey = 1;

// One listed row of HeadingListSet.
struct HeadingListRow {
  int64_t key = 0;
  std::optional<std::string> name;  // nothing for a Null 名称 (listed empty)
};

// frmKoumoku: what its list, edit box and kind box hold.
struct HeadingEditorState {
  HeadingKind kind = HeadingKind::kMajor;  // the kind shown
  std::vector<std::string> headings;       // the list's entries
  int heading_index = -1;                  // the highlighted entry; -1 none
  std::string heading_text;                // the edit box
  // HeadingListSet: its rows other than key 1, in its order (one per list
  // entry), and its current row, which 修正 and 削除 act on.
  std::vector<HeadingListRow> HeadingListSet;
  std::optional<int64_t> CurrentKey;
};

// Texts of the dialog's boxes, all titled "確認".
inline constexpr char kHeadingTextInvalid[] = "編集エリアの内容が正しくありません";
inline constexpr char kHeadingAskRegister[] =
    "編集エリアに入力されたデータを登録します よろしいですか？";
inline constexpr char kHeadingAskRename[] = "修正されたデータを登録します よろしいですか？";
inline constexpr char kHeadingStoreFailed[] = "編集エリアの内容が正しくありません ｴﾗｰ番号 ";
inline constexpr char kHeadingChooseToDelete[] = "削除する項目を選択して下さい";
inline constexpr char kHeadingAskDelete[] = "指定データを削除します よろしいですか？";
inline constexpr char kHeadingDeleteFailed[] = "削除するデータがありません ｴﾗｰ番号 ";

// Opening: the 大項目 names, sorted by name. A failure (a table that is
// missing) is thrown for the caller to tell.
void OpenHeadingEditor(HeadingEditorState& state, db::Database& master);

// Refills the list for the kind shown, by name; there is no current row
// afterwards and nothing is highlighted. Throws on failure and then leaves
// the state as it was.
void ListRef(HeadingEditorState& state, db::Database& master);

// A choice in the kind box. A list that cannot be read is told with the
// notice kListReadFailedText and the list keeps what it showed; either way
// there is no current row. The reading runs through `busy`.
void ChooseHeadingKind(HeadingEditorState& state, db::Database& master, MessageSeam& seam,
                       HeadingKind kind, const BusyRunner& busy = RunPlainly);

// A mouse click on entry `index`: the edit box takes its text, and the
// first listed row bearing exactly that name becomes current.
void ClickHeadingName(HeadingEditorState& state, int index);

// 登録, 修正 and 削除, with their checks, questions and failure notices;
// the writing and the list read after it run through `busy`.
void RegisterHeading(HeadingEditorState& state, db::Database& master, MessageSeam& seam,
                     const BusyRunner& busy = RunPlainly);
void RenameHeading(HeadingEditorState& state, db::Database& master, MessageSeam& seam,
                   const BusyRunner& busy = RunPlainly);
void DeleteHeading(HeadingEditorState& state, db::Database& master, MessageSeam& seam,
                   const BusyRunner& busy = RunPlainly);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_HEADING_EDITOR_H_
