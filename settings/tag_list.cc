#include "settings/tag_list.h"

#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "settings/error_notice.h"

namespace velmori {
namespace {

// The list's columns of every tag; the caller adds the order.
std::string TagListSql() {
  return "SELECT " + JoinedNames({col::kTagId, col::kTag, col::kTagName}, ",") + " FROM " +
         tbl::kTagMaster;
}

void Fill(TagListState& list, db::Database& master, const std::string& sql) {
  auto tags = master.OpenRecordset(sql, db::RecordsetType::kSnapshot);
  if (tags->RecordCount() == 0) return;
  std::vector<TagListRow> rows;
  for (tags->MoveFirst(); !tags->Eof(); tags->MoveNext()) {
    rows.push_back({tags->Field(col::kTag).AsText(), tags->Field(col::kTagName).AsText(),
                    tags->Field(col::kTagId).AsText()});
  }
  tags->Close();
  list.rows = std::move(rows);
  list.headings = true;
  list.row = static_cast<int>(list.rows.size());
  list.col = 2;
}

}  // namespace

void LoadTagList(TagListState& list, db::Database& master) {
  list.loaded = true;
  list.sort_by_name = true;
  Disp1(list, master);
}

void Disp1(TagListState& list, db::Database& master) {
  Fill(list, master, TagListSql() + " ORDER BY " + col::kTag);
}

void Disp2(TagListState& list, db::Database& master) {
  // A description without value first and equal ones in the order the tags
  // were added, as a file gives them: a server sorts Null last and keeps no
  // order among equals.
  Fill(list, master,
       TagListSql() + " ORDER BY " + col::kTagName + " IS NULL DESC, " + col::kTagName + ", " +
           master.RowidColumn());
}

std::string CellText(const TagListState& list, int row, int col) {
  if (col < 0 || col >= kTagListColumns) return "";
  if (row == 0) {
    if (!list.headings) return "";
    static const char* const kHeadings[] = {"タグ名", "タグ説明", ""};
    return kHeadings[col];
  }
  if (row < 0 || row > static_cast<int>(list.rows.size())) return "";
  const TagListRow& r = list.rows[static_cast<size_t>(row - 1)];
  return col == 0 ? r.TAG : col == 1 ? r.TAG名称 : r.TAG_ID;
}

void ClickTagListCell(TagListState& list, int row, int col) {
  list.row = row;
  list.col = col;
}

std::optional<TagListRow> ChooseTagInList(TagListState& list, MessageSeam& seam) {
  const int16_t mode = list.mode;
  if (CellText(list, list.row, list.col).empty() || list.row < 1) {
    const char* notice = mode == kTagListForLayout    ? kPickForLayout
                         : mode == kTagListForFormula ? kPickForFormula
                                                      : kPickForEditor;
    seam.Notice(notice, kNoticeTitle, MsgIcon::kNone);
    return std::nullopt;
  }
  // The cell it reads last stays current: TAG_ID for the editor and the
  // layout row, the name for the formula.
  list.col = mode == kTagListForFormula ? 0 : 2;
  return list.rows[static_cast<size_t>(list.row - 1)];
}

void UnloadTagList(TagListState& list) { list = TagListState{.mode = list.mode}; }

void PutIntoLayoutRow(const TagListRow& tag, LayoutGridRow& row) {
  row.name = tag.TAG;
  row.name_back = kWhite;
  row.comment = tag.TAG名称;
  row.comment_back = kWhite;
  row.id = tag.TAG_ID;
}

void WhitenLayoutRow(LayoutGridRow& row) {
  row.name_back = kWhite;
  row.comment_back = kWhite;
}

}  // namespace velmori
