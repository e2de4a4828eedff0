/*
 * Keeps the report page layouts of each kind in step across three tables: the kind's layout rows,
 * its page titles and its print list. Each page operation is a few parameterised statements on one
 * kind's tables, picked through kTables by the kind's enum value. RunLayoutOperation is the
 * dialog's 実行. It checks the title length and asks its question. Then, through the busy runner, it
 * checks an insert against page 999 for each ticked kind and runs the operation on each ticked
 * kind inside one transaction that it commits at the end.
 */
#include "settings/layout_pages.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/databases/schema_names.h"
#include "platform/base/error.h"
#include "settings/error_notice.h"
#include "settings/text_length.h"

namespace velmori {
namespace {

// LayoutTablesOf indexes this array by the enum's value, so the order must stay daily 0, monthly
// 1, yearly 2.
const LayoutTables kTables[] = {
    {"日報", tbl::kDailyLayout, tbl::kDailyTitles, tbl::kDailyPrintList},
    {"月報", tbl::kMonthlyLayout, tbl::kMonthlyTitles, tbl::kMonthlyPrintList},
    {"年報", tbl::kYearlyLayout, tbl::kYearlyTitles, tbl::kYearlyPrintList},
};

// Brackets let the non-ASCII table and column names stand in the SQL text.
std::string Quoted(const char* name) { return std::string("[") + name + "]"; }

// The tags picked for a page's rows, looked up in the tag master, read
// once: the grid holds each number as text, so a text that names no tag
// fails like the look-up that runs off the end of M_TAG.
std::vector<int64_t> StoredTagIds(db::Database& master, const LayoutPage& page) {
  std::unordered_map<std::string, int64_t> by_text;
  bool any = false;
  // M_TAG is read only when at least one row is set, so an empty page costs no query.
  for (const std::string& text : page.tag_ids) any = any || !text.empty();
  if (any) {
    auto tags =
        master.OpenRecordset(std::string("SELECT ") + col::kTagId + " FROM " + tbl::kTagMaster,
                             db::RecordsetType::kSnapshot);
    for (; !tags->Eof(); tags->MoveNext()) {
      const db::Value id = tags->Field(col::kTagId);
      // Keys are the ids' text, the same form the grid holds; a null TAG_ID is left out.
      if (!id.IsNull()) by_text.emplace(id.AsText(), id.AsInteger());
    }
  }
  std::vector<int64_t> ids;
  for (const std::string& text : page.tag_ids) {
    // The result holds only the set rows, in row order. SaveLayoutPage depends on this, taking the
    // next id for each non-empty row.
    if (text.empty()) continue;
    const auto found = by_text.find(text);
    // This is thrown before SaveLayoutPage deletes anything, and RunLayoutOperation's transaction
    // is not committed.
    if (found == by_text.end())
      throw Failure(err::kDbNoCurrentRecord, "TagListSet", "No current record.");
    ids.push_back(found->second);
  }
  return ids;
}

// Every page number from `page` on moves by `by` in one of the kind's
// tables; with no unique key on the page numbers one statement does it.
void ShiftPages(db::Database& master, const char* table, const char* field, int page, int by) {
  // One statement moves every page at or after `page` at once. For example, page = 3 and by = -1
  // turn pages 3, 4 and 5 into 2, 3 and 4.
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
  // MAX over an empty table is NULL, which counts here as page 0.
  return top.IsNull() ? 0 : static_cast<int>(top.AsInteger());
}

bool Ticked(const LayoutOperationDialog& dialog, LayoutKind kind) {
  switch (kind) {
    case LayoutKind::kDaily: return dialog.daily;
    case LayoutKind::kMonthly: return dialog.monthly;
    case LayoutKind::kYearly: return dialog.yearly;
  }
  // Reached only for a value outside the enum, which counts as unticked.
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
  // The page's rows go and come back in two statements, whatever their
  // number: on a distant server each statement is a round trip.
  const std::vector<int64_t> ids = StoredTagIds(master, page);
  // The stored ids are already in hand, so a missing tag has failed before this delete runs.
  DeletePage(master, t.items, col::kPageNo, page.page);
  if (!ids.empty()) {
    std::string insert = "INSERT INTO " + Quoted(t.items) + " (" + Quoted(col::kPageNo) + ", " +
                         Quoted(col::kItemNo) + ", " + Quoted(col::kTagId) + ") VALUES ";
    std::vector<db::Value> values;
    // `next` walks `ids` in step with the loop. Both skip empty rows in the same order, so the
    // k-th set row gets the k-th id.
    size_t next = 0;
    for (int row = 1; row <= kLayoutRows; ++row) {
      if (page.tag_ids[row - 1].empty()) continue;
      // With rows 3 and 15 set on page 2, the statement ends "VALUES (?, ?, ?), (?, ?, ?)" with
      // the values 2, 3, id and 2, 15, id.
      insert += values.empty() ? "(?, ?, ?)" : ", (?, ?, ?)";
      values.insert(values.end(), {db::Value(page.page), db::Value(row), db::Value(ids[next++])});
    }
    master.Execute(insert, values);
  }

  // The title goes even when the box is empty, so registering an empty title removes the stored
  // one.
  DeletePage(master, t.titles, col::kPage, page.page);
  if (!page.title.empty()) {
    master.Execute("INSERT INTO " + Quoted(t.titles) + " (" + Quoted(col::kPage) + ", " +
                       Quoted(col::kTitle) + ") VALUES (?, ?)",
                   {db::Value(page.page), db::Value(page.title)});
  }

  const std::string page_is = " WHERE " + Quoted(col::kPage) + " = ?";
  auto listed = master.OpenRecordset("SELECT * FROM " + Quoted(t.print_list) + page_is,
                                     db::RecordsetType::kSnapshot, {db::Value(page.page)});
  // The page is added only when the print list lacks it, so registering twice leaves one entry.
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
  // The page is deleted before the later pages shift down. Shifting first would move page p+1 onto
  // p, and the delete would then remove it. For example, deleting page 2 of pages 1 to 3 drops 2,
  // and 3 becomes 2.
  ShiftPages(master, t.items, col::kPageNo, page + 1, -1);
  DeletePage(master, t.titles, col::kPage, page);
  ShiftPages(master, t.titles, col::kPage, page + 1, -1);
  DeletePage(master, t.print_list, col::kPage, page);
  ShiftPages(master, t.print_list, col::kPage, page + 1, -1);
}

void InsertLayoutPage(db::Database& master, LayoutKind kind, int page) {
  const LayoutTables& t = LayoutTablesOf(kind);
  // The shift starts at `page` itself, so page p becomes p+1 and p is left empty.
  ShiftPages(master, t.items, col::kPageNo, page, +1);
  ShiftPages(master, t.titles, col::kPage, page, +1);
  ShiftPages(master, t.print_list, col::kPage, page, +1);
}

bool InsertPushesPastLastPage(db::Database& master, LayoutKind kind, int page) {
  const LayoutTables& t = LayoutTablesOf(kind);
  const int top = std::max({HighestPage(master, t.items, col::kPageNo),
                            HighestPage(master, t.titles, col::kPage),
                            HighestPage(master, t.print_list, col::kPage)});
  // A kind whose highest page is 999 refuses an insert at 5, but not one at 1000, since nothing at
  // or after that page moves. A highest page of 998 never refuses.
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
  // Only registering checks the title. A title of 24 characters passes and one of 25 is refused,
  // counted by CharacterCount rather than by bytes.
  if (op == LayoutOperation::kRegister && CharacterCount(page.title) > kPageTitleMaxChars) {
    seam.Notice(kLayoutTitleTooLong, kNoticeTitle);
    return LayoutOperationOutcome::kStayOpen;
  }
  // Answering No leaves the dialog open with nothing written.
  if (!seam.AskYesNo(Question(op), kNoticeTitle)) return LayoutOperationOutcome::kStayOpen;
  bool refused = false;
  const bool done = NoticeOnFailure(seam, kLayoutOperationFailed, [&] {
    busy([&] {
      // Every ticked kind is checked before any table is written, so a refusal changes nothing.
      if (op == LayoutOperation::kInsert) {
        for (LayoutKind kind : kLayoutKinds) {
          if (Ticked(dialog, kind) && InsertPushesPastLastPage(master, kind, page.page)) {
            refused = true;
            return;
          }
        }
      }
      // All ticked kinds share this transaction. A throw from any of them skips Commit.
      db::Transaction all(master);
      for (LayoutKind kind : kLayoutKinds) {
        if (Ticked(dialog, kind)) RunOn(op, master, kind, page);
      }
      all.Commit();
    });
  });
  // This is tested before `done`, because a refusal returns from the lambda normally and so counts
  // as done.
  if (refused) {
    seam.Notice(kLayoutInsertPastLastPage, kNoticeTitle);
    return LayoutOperationOutcome::kStayOpen;
  }
  if (!done) return LayoutOperationOutcome::kStayOpen;
  // Registering only closes the dialog. Clear, delete and insert also reset the editor to page 1
  // of 日報.
  return op == LayoutOperation::kRegister ? LayoutOperationOutcome::kClose
                                          : LayoutOperationOutcome::kCloseAndReset;
}

}  // namespace velmori
