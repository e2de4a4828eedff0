#ifndef VELMORI_SETTINGS_LAYOUT_EDITOR_H_
#define VELMORI_SETTINGS_LAYOUT_EDITOR_H_

// frmJyoho, the page layout editor: one page of one report kind, its title
// and its 15 rows, as a working copy that reaches the database only when
// the page is registered (layout_pages.h). Choosing another kind or page
// drops unregistered changes. frmSonyu clears, deletes or inserts one row
// of that working copy.

#include <array>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "settings/layout_pages.h"
#include "settings/tag_list.h"

namespace velmori {

// frmJyoho: the kind, page and title shown and the page's grid rows.
struct LayoutEditorState {
  int kind_index = 0;                                  // position in 日報, 月報, 年報
  int page = kFirstPage;                               // the page shown
  std::vector<std::string> titles;                     // "" then every title of the kind
  std::string title;                                   // the title box's text
  std::array<LayoutGridRow, kLayoutRows> layout_rows;  // grid rows 1 to 15
};

// TitleSet: the title list and the page's title read afresh.
void TitleSet(LayoutEditorState& state, db::Database& master);
// TagNameSet: the 15 rows read afresh; a row whose tag is no longer in
// M_TAG shows empty. Cell colours are left as they are.
void TagNameSet(LayoutEditorState& state, db::Database& master);
// Kind or page chosen (and the editor's load and reset): both of the above.
void ShowLayoutPage(LayoutEditorState& state, db::Database& master);

// The page as the operations take it from the editor.
LayoutPage LayoutPageOf(const LayoutEditorState& state);

// frmSonyu's options.
enum class RowOperation { kClear, kDelete, kInsert };
// 実行 on row `row` (1 to 15) of the grid; rows out of range do nothing.
void ApplyRowOperation(std::array<LayoutGridRow, kLayoutRows>& grid, int row, RowOperation op);

// The back colour of a row's cells while the picker or the row dialog is
// open for it.
inline constexpr uint32_t kYellow = 0x00FFFF;  // red in the lowest byte
void MarkLayoutRow(LayoutGridRow& row);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_LAYOUT_EDITOR_H_
