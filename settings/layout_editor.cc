/*
 * Fills the layout editor from the master database and edits its grid. ShowLayoutPage runs
 * TitleSet, which lists every page title of the chosen layout kind and picks the current page's
 * title. It then runs TagNameSet, which fills each grid row with the tag placed there. Both read
 * state.kind_index and state.page, so these must be set first. ApplyRowOperation clears, inserts
 * or deletes grid rows, moving only their texts.
 */
#include "settings/layout_editor.h"
#include "core/databases/schema_names.h"

#include <string>

namespace velmori {
namespace {

void EmptyTexts(LayoutGridRow& row) {
  row.name.clear();
  row.comment.clear();
  row.id.clear();
}

}  // namespace

void TitleSet(LayoutEditorState& state, db::Database& master) {
  const LayoutTables& t = LayoutTablesOf(LayoutKindAt(state.kind_index));
  // The list starts with an empty entry, and the title stays empty when no row carries state.page.
  std::vector<std::string> list = {""};
  std::string title;
  auto set =
      master.OpenRecordset(std::string("SELECT * FROM [") + t.titles + "] ORDER BY " + col::kPage,
                           db::RecordsetType::kSnapshot);
  bool found = false;
  for (; !set->Eof(); set->MoveNext()) {
    // A row without a page number belongs to no page: passed over, so that
    // one odd row does not keep the editor from opening.
    const db::Value page = set->Field(col::kPage);
    if (page.IsNull()) continue;
    const std::string text = set->Field(col::kTitle).AsText();
    list.push_back(text);
    // Only the first title for the page, in page order, becomes the title, though every title
    // still goes into the list.
    if (!found && page.AsInteger() == state.page) {
      title = text;
      found = true;
    }
  }
  state.titles = std::move(list);
  state.title = title;
}

void TagNameSet(LayoutEditorState& state, db::Database& master) {
  const LayoutTables& t = LayoutTablesOf(LayoutKindAt(state.kind_index));
  // Every row is emptied first, so a row with no record on this page shows nothing.
  for (LayoutGridRow& row : state.layout_rows) EmptyTexts(row);
  // The first record of each row, joined with its tag; a tag gone from
  // M_TAG leaves the row empty.
  auto in = [](const char* table_alias, const char* name) {
    return std::string(table_alias) + ".[" + name + "]";
  };
  auto set = master.OpenRecordset(
      "SELECT " + in("L", col::kItemNo) + " AS r, " + in("M", col::kTag) + " AS tag, " +
          in("M", col::kTagName) + " AS comment, " + in("M", col::kTagId) + " AS id FROM [" +
          t.items + "] AS L LEFT JOIN " + tbl::kTagMaster + " AS M ON " + in("M", col::kTagId) +
          " = " + in("L", col::kTagId) + " WHERE " + in("L", col::kPageNo) + " = ? ORDER BY L." +
          master.RowidColumn(),
      db::RecordsetType::kSnapshot, {db::Value(state.page)});
  std::array<bool, kLayoutRows> seen{};
  for (; !set->Eof(); set->MoveNext()) {
    const db::Value r = set->Field("r");
    if (r.IsNull()) continue;
    const int64_t row = r.AsInteger();
    // Numbers outside 1..kLayoutRows are dropped before indexing. seen lets rowid order decide
    // which record a repeated row number keeps.
    if (row < 1 || row > kLayoutRows || seen[row - 1]) continue;
    seen[row - 1] = true;
    // The row is marked seen before this check, so a later record with the same number cannot fill
    // a row whose tag is gone.
    if (set->Field("id").IsNull()) continue;
    LayoutGridRow& cells = state.layout_rows[row - 1];
    cells.name = set->Field("tag").AsText();
    cells.comment = set->Field("comment").AsText();
    cells.id = set->Field("id").AsText();
  }
}

void ShowLayoutPage(LayoutEditorState& state, db::Database& master) {
  TitleSet(state, master);
  TagNameSet(state, master);
}

LayoutPage LayoutPageOf(const LayoutEditorState& state) {
  LayoutPage page{state.page, state.title, {}};
  for (int i = 0; i < kLayoutRows; ++i) page.tag_ids[i] = state.layout_rows[i].id;
  return page;
}

void ApplyRowOperation(std::array<LayoutGridRow, kLayoutRows>& grid, int row, RowOperation op) {
  if (row < 1 || row > kLayoutRows) return;
  const int r = row - 1;
  auto move_texts = [](LayoutGridRow& to, const LayoutGridRow& from) {
    to.name = from.name;
    to.comment = from.comment;
    to.id = from.id;
  };
  switch (op) {
    case RowOperation::kClear:
      EmptyTexts(grid[r]);
      WhitenLayoutRow(grid[r]);
      break;
    case RowOperation::kInsert:
      // Rows shift from the bottom up so none is overwritten before it moves, and the last row's
      // texts drop off.
      for (int i = kLayoutRows - 1; i > r; --i) move_texts(grid[i], grid[i - 1]);
      EmptyTexts(grid[r]);
      WhitenLayoutRow(grid[r]);
      break;
    case RowOperation::kDelete:
      for (int i = r; i < kLayoutRows - 1; ++i) move_texts(grid[i], grid[i + 1]);
      // move_texts carries texts only, so backgrounds stay in place. Only row r and the emptied
      // last row are whitened.
      WhitenLayoutRow(grid[r]);
      EmptyTexts(grid[kLayoutRows - 1]);
      WhitenLayoutRow(grid[kLayoutRows - 1]);
      break;
  }
}

void MarkLayoutRow(LayoutGridRow& row) {
  row.name_back = kYellow;
  row.comment_back = kYellow;
}

}  // namespace velmori
