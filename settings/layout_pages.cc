#include "settings/layout_pages.h"

#include <algorithm>
#include <string>

#include "core/databases/schema_names.h"
#include "platform/error.h"
#include "settings/error_notice.h"
#include "settings/text_length.h"

namespace velmori {
namespace {

const LayoutTables kTables[] = {
    {"日報", tbl::kDailyLayout, tbl::kDailyTitles, tbl::kDailyPrintList},
    {"月報", tbl::kMonthlyLayout, tbl::kMonthlyTitles, tbl::kMonthlyPrintList},
    {"年報", tbl::kYearlyLayout, tbl::kYearlyTitles, tbl::kYearlyPrintList},
};

std::string Quoted(const char* name) { return std::string("[") + name + "]"; }

// A tag picked for a row, looked up in the tag master: the grid holds its
// number as text, so a text that names no tag fails like the look-up that
// runs off the end of M_TAG.
int64_t StoredTagId(db::Database& master, const std::string& text) {
  auto tags = master.OpenRecordset(
      std::string("SELECT ") + col::kTagId + " FROM " + tbl::kTagMaster + " ORDER BY " + col::kTag,
      db::RecordsetType::kSnapshot);
  for (; !tags->Eof(); tags->MoveNext()) {
    const db::Value id = tags->Field(col::kTagId);
    if (!id.IsNull() && id.AsText() == text) return id.AsInteger();
  }
  throw Failure(err::kDbNoCurrentRecord, "TagListSet", "No current record.");
}

// Every page number from `page` on moves by `by` in one of the kind's
// tables; with no unique key on the page numbers one statement does it.
void ShiftPages(db::Database& master, const char* table, const char* field, int page, int by) {
  master.Execute(std::string("UPDATE ") + Quoted(table) + " SET [" + field + "] = [" + field +
                     "] + ? WHERE [" + field + "] >= ?",
                 {db::Value(by), db::Value(page)});
}

void DeletePage(db::Database& master, const char* table, const char* field, int page) {
  master.Execute(std::string("DELETE FROM ") + Quoted(table) + " WHERE [" + field + "] = ?",
                 {db::Value(page)});
}

int HighestPage(db::Database& master, const char* table, const char* field) {
  auto set =
      master.OpenRecordset(std::string("SELECT MAX([") + field + "]) AS top FROM " + Quoted(table),
                           db::RecordsetType::kSnapshot);
  const db::Value top = set->Field("top");
  return top.IsNull() ? 0 : static_cast<int>(top.AsInteger());
}

bool Ticked(const LayoutOperationDialog& dialog, LayoutKind kind) {
  switch (kind) {
    case LayoutKind::kDaily: return dialog.daily;
    case LayoutKind::kMonthly: return dialog.monthly;
    case LayoutKind::kYearly: return dialog.yearly;
  }
  return false;
}

const char* Question(LayoutOperation op) {
  switch (op) {
    case LayoutOperation::kRegister: return kLayoutAskRegister;
    case LayoutOperation::kClear: return kLayoutAskClear;
    case LayoutOperation::kDelete: return kLayoutAskDelete;
    case LayoutOperation::kInsert: return kLayoutAskInsert;
  }
  return kLayoutAskRegister;
}

void RunOn(LayoutOperation op, db::Database& master, LayoutKind kind, const LayoutPage& page) {
  switch (op) {
    case LayoutOperation::kRegister: SaveLayoutPage(master, kind, page); return;
    case LayoutOperation::kClear: ClearLayoutPage(master, kind, page); return;
    case LayoutOperation::kDelete: DeleteLayoutPage(master, kind, page.page); return;
    case LayoutOperation::kInsert: InsertLayoutPage(master, kind, page.page); return;
  }
}

}  // namespace

const LayoutTables& LayoutTablesOf(LayoutKind kind) { return kTables[static_cast<int>(kind)]; }

LayoutKind LayoutKindAt(int position) {
  if (position == 0) return LayoutKind::kDaily;
  if (position == 1) return LayoutKind::kMonthly;
  return LayoutKind::kYearly;
}

void SaveLayoutPage(db::Database& master, LayoutKind kind, const LayoutPage& page) {
  const LayoutTables& t = LayoutTablesOf(kind);
  const std::string row_sql = "SELECT * FROM " + Quoted(t.items) + " WHERE " +
                              Quoted(col::kPageNo) + " = ? AND " + Quoted(col::kItemNo) + " = ?";
  for (int row = 1; row <= kLayoutRows; ++row) {
    const std::string& id_text = page.tag_ids[row - 1];
    const std::vector<db::Value> key = {db::Value(page.page), db::Value(row)};
    auto set = master.OpenRecordset(row_sql, db::RecordsetType::kDynaset, key);
    if (id_text.empty()) {
      if (!set->Eof()) set->Delete();
      continue;
    }
    const int64_t id = StoredTagId(master, id_text);
    if (set->Eof()) {
      set->AddNew();
      set->SetField(col::kPageNo, db::Value(page.page));
      set->SetField(col::kItemNo, db::Value(row));
    } else {
      set->Edit();
    }
    set->SetField(col::kTagId, db::Value(id));
    set->Update();
  }

  const std::string page_is = " WHERE " + Quoted(col::kPage) + " = ?";
  auto titles = master.OpenRecordset("SELECT * FROM " + Quoted(t.titles) + page_is,
                                     db::RecordsetType::kDynaset, {db::Value(page.page)});
  if (page.title.empty()) {
    if (!titles->Eof()) titles->Delete();
  } else {
    if (titles->Eof()) {
      titles->AddNew();
      titles->SetField(col::kPage, db::Value(page.page));
    } else {
      titles->Edit();
    }
    titles->SetField(col::kTitle, db::Value(page.title));
    titles->Update();
  }

  auto listed = master.OpenRecordset("SELECT * FROM " + Quoted(t.print_list) + page_is,
                                     db::RecordsetType::kSnapshot, {db::Value(page.page)});
  if (listed->Eof()) {
    master.Execute(
        "INSERT INTO " + Quoted(t.print_list) + " (" + Quoted(col::kPage) + ") VALUES (?)",
        {db::Value(page.page)});
  }
}

void ClearLayoutPage(db::Database& master, LayoutKind kind, const LayoutPage& page) {
  const LayoutTables& t = LayoutTablesOf(kind);
  DeletePage(master, t.items, col::kPageNo, page.page);
  // An empty title box says nothing about the title: it stays.
  if (!page.title.empty()) DeletePage(master, t.titles, col::kPage, page.page);
}

void DeleteLayoutPage(db::Database& master, LayoutKind kind, int page) {
  const LayoutTables& t = LayoutTablesOf(kind);
  DeletePage(master, t.items, col::kPageNo, page);
  ShiftPages(master, t.items, col::kPageNo, page + 1, -1);
  DeletePage(master, t.titles, col::kPage, page);
  ShiftPages(master, t.titles, col::kPage, page + 1, -1);
  DeletePage(master, t.print_list, col::kPage, page);
  ShiftPages(master, t.print_list, col::kPage, page + 1, -1);
}

void InsertLayoutPage(db::Database& master, LayoutKind kind, int page) {
  const LayoutTables& t = LayoutTablesOf(kind);
  ShiftPages(master, t.items, col::kPageNo, page, +1);
  ShiftPages(master, t.titles, col::kPage, page, +1);
  ShiftPages(master, t.print_list, col::kPage, page, +1);
}

bool InsertPushesPastLastPage(db::Database& master, LayoutKind kind, int page) {
  const LayoutTables& t = LayoutTablesOf(kind);
  const int top = std::max({HighestPage(master, t.items, col::kPageNo),
                            HighestPage(master, t.titles, col::kPage),
                            HighestPage(master, t.print_list, col::kPage)});
  return top >= page && top >= kLastPage;
}

const char* LayoutOperationCaption(LayoutOperation op) {
  switch (op) {
    case LayoutOperation::kRegister: return "ページレイアウト登録";
    case LayoutOperation::kClear: return "ページレイアウト削除";
    case LayoutOperation::kDelete: return "ページレイアウト　ページ削除";
    case LayoutOperation::kInsert: return "ページレイアウト　ページ挿入";
  }
  return "ページレイアウト登録";
}

void LoadLayoutOperationDialog(LayoutOperationDialog& dialog, int kind_index) {
  const LayoutKind kind = LayoutKindAt(kind_index);
  dialog.daily = kind == LayoutKind::kDaily;
  dialog.monthly = kind == LayoutKind::kMonthly;
  dialog.yearly = kind == LayoutKind::kYearly;
}

LayoutOperationOutcome RunLayoutOperation(LayoutOperation op, const LayoutOperationDialog& dialog,
                                          const LayoutPage& page, db::Database& master,
                                          MessageSeam& seam, const BusyRunner& busy) {
  if (op == LayoutOperation::kRegister && CharacterCount(page.title) > kPageTitleMaxChars) {
    seam.Notice(kLayoutTitleTooLong, kNoticeTitle);
    return LayoutOperationOutcome::kStayOpen;
  }
  if (!seam.AskYesNo(Question(op), kNoticeTitle)) return LayoutOperationOutcome::kStayOpen;
  bool refused = false;
  const bool done = NoticeOnFailure(seam, kLayoutOperationFailed, [&] {
    busy([&] {
      if (op == LayoutOperation::kInsert) {
        for (LayoutKind kind : kLayoutKinds) {
          if (Ticked(dialog, kind) && InsertPushesPastLastPage(master, kind, page.page)) {
            refused = true;
            return;
          }
        }
      }
      db::Transaction all(master);
      for (LayoutKind kind : kLayoutKinds) {
        if (Ticked(dialog, kind)) RunOn(op, master, kind, page);
      }
      all.Commit();
    });
  });
  if (refused) {
    seam.Notice(kLayoutInsertPastLastPage, kNoticeTitle);
    return LayoutOperationOutcome::kStayOpen;
  }
  if (!done) return LayoutOperationOutcome::kStayOpen;
  return op == LayoutOperation::kRegister ? LayoutOperationOutcome::kClose
                                          : LayoutOperationOutcome::kCloseAndReset;
}

}  // namespace velmori
