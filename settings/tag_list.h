#ifndef VELMORI_SETTINGS_TAG_LIST_H_
#define VELMORI_SETTINGS_TAG_LIST_H_

// frmItiran, the tag list from which a tag is picked: every tag with its
// description, sorted by name or by description, with TAG_ID in a hidden
// column. The dialog that opens it says through the list's mode where a
// chosen tag goes: the tag editor shows it, the page layout editor puts it into
// the row being edited, the formula dialog into the operand box being
// edited. The heading editor opens it for browsing only.
//
// After a choice the list is hidden, not unloaded: the next opening shows
// the same rows, order and current cell without reading the tag master
// again. Only 閉じる unloads it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "platform/notice/message_seam.h"

namespace velmori {

// The list's mode: who opened it.
inline constexpr int16_t kTagListForEditor = 0;
inline constexpr int16_t kTagListForLayout = 1;
inline constexpr int16_t kTagListForFormula = 2;

// A row of the grid MSFlexGrid1: its columns 0, 1 and the hidden 2.
struct TagListRow {
  std::string TAG;
  std::string TAG名称;
  std::string TAG_ID;  // decimal text
  bool operator==(const TagListRow&) const = default;
};

inline constexpr int kTagListColumns = 3;

struct TagListState {
  bool loaded = false;
  bool sort_by_name = true;      // sorted by tag name; false: Option2, by description
  bool headings = false;         // the heading row 0 is filled
  std::vector<TagListRow> rows;  // grid rows 1 to n
  // The current cell, which 選択 acts on: a click makes a cell current, a
  // fill leaves column 2 of the last row current.
  int row = 0;
  int col = 0;
  bool choose_visible = true;  // 選択, hidden for browsing
  // Who opened the list (kTagListFor...): each opener sets it before it
  // opens the list, and it stays when the list is unloaded.
  int16_t mode = kTagListForEditor;
};

// Form_Load: sorted by tag name, filled. Throws on a database failure.
void LoadTagList(TagListState& list, db::Database& master);
// Fills the grid sorted by tag name (Disp1) or by description (Disp2). A
// tag master without a tag leaves what the grid showed.
void Disp1(TagListState& list, db::Database& master);
void Disp2(TagListState& list, db::Database& master);

// The text of a cell; "" for a cell the grid does not hold.
std::string CellText(const TagListState& list, int row, int col);
// A click on a cell of the grid.
void ClickTagListCell(TagListState& list, int row, int col);

inline constexpr char kPickForEditor[] = "検索するタグ名のセルをクリックして下さい";
inline constexpr char kPickForLayout[] = "設定するタグ名のセルをクリックして下さい";
inline constexpr char kPickForFormula[] = "選択するタグ名のセルをクリックして下さい";

// 選択: the tag of the current cell's row. A current cell without text is
// answered with the notice of the list's mode, and nothing is chosen.
std::optional<TagListRow> ChooseTagInList(TagListState& list, MessageSeam& seam);

// 閉じる: the list unloaded, its mode kept; the next opening loads it
// afresh.
void UnloadTagList(TagListState& list);

// A row of the page layout editor's grid as the list fills it: columns 1
// to 3, and the back colours of columns 1 and 2, which the layout editor
// marks while the list is open.
inline constexpr uint32_t kWhite = 0xFFFFFF;
struct LayoutGridRow {
  std::string name;
  std::string comment;
  std::string id;
  uint32_t name_back = kWhite;
  uint32_t comment_back = kWhite;
};
// 選択 in mode 1: name, description and TAG_ID into the row, the first two
// on white.
void PutIntoLayoutRow(const TagListRow& tag, LayoutGridRow& row);
// 閉じる in mode 1: the row's two marked cells white again, their texts
// untouched.
void WhitenLayoutRow(LayoutGridRow& row);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_TAG_LIST_H_
