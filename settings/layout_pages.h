#ifndef VELMORI_SETTINGS_LAYOUT_PAGES_H_
#define VELMORI_SETTINGS_LAYOUT_PAGES_H_

// The report page layouts: for each kind (日報, 月報, 年報) a table of
// layout rows (a tag per row of a numbered page of 15 rows), a table of
// page titles and the print list of the pages the scheduled run prints.
// Here the four page operations that change them: register the page shown
// in the editor, clear it, delete it and close the gap, insert an empty
// page before it.
//
// Each operation over the ticked kinds of one 実行 is one transaction: a
// failure half-way leaves every table as it was. Deleting and inserting a
// page renumber the print list as they renumber the pages, so the
// scheduled run keeps printing the pages the engineer chose.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/db.h"
#include "platform/notice/message_seam.h"
#include "settings/busy.h"

namespace velmori {

// The kinds in the order of the editor's kind box.
enum class LayoutKind { kDaily = 0, kMonthly = 1, kYearly = 2 };
inline constexpr LayoutKind kLayoutKinds[] = {LayoutKind::kDaily, LayoutKind::kMonthly,
                                              LayoutKind::kYearly};

struct LayoutTables {
  const char* word;        // 日報, 月報, 年報
  const char* items;       // 日報情報: ページNO, 項目NO, TAG_ID
  const char* titles;      // 日報ページタイトル: PAGE, Title
  const char* print_list;  // 日報出力ページ: PAGE
};
const LayoutTables& LayoutTablesOf(LayoutKind kind);
// The kind at a position of a kind box; past 月報 it is 年報.
LayoutKind LayoutKindAt(int position);

inline constexpr int kLayoutRows = 15;
inline constexpr int kFirstPage = 1;
inline constexpr int kLastPage = 999;  // the page box's last entry
inline constexpr size_t kPageTitleMaxChars = 24;

// The editor's page as the operations take it: the page box, the title
// box, and column 3 (TAG_ID as text, "" for an empty row) of rows 1 to 15.
struct LayoutPage {
  int page = kFirstPage;
  std::string title;
  std::array<std::string, kLayoutRows> tag_ids;
};

// Each writes one kind's tables on `master`; the caller holds the
// transaction. A failure is thrown.
//
// Register: rows, title (removed when empty) and, when missing, the page in
// the print list. A row whose TAG_ID is not in M_TAG fails the operation.
void SaveLayoutPage(db::Database& master, LayoutKind kind, const LayoutPage& page);
// The page's rows; its title only when the title box is not empty.
void ClearLayoutPage(db::Database& master, LayoutKind kind, const LayoutPage& page);
// The page's rows, title and print-list entry go; later pages move down.
void DeleteLayoutPage(db::Database& master, LayoutKind kind, int page);
// The page and every later one move up by one; the page is left empty.
void InsertLayoutPage(db::Database& master, LayoutKind kind, int page);
// Whether an insert at `page` would push a page of the kind past 999.
bool InsertPushesPastLastPage(db::Database& master, LayoutKind kind, int page);

// LayoutOperation: which button of the editor opened frmJyoho2.
enum class LayoutOperation : int16_t { kRegister = 0, kClear = 1, kDelete = 2, kInsert = 3 };

// The caption the editor gives frmJyoho2 for each operation.
const char* LayoutOperationCaption(LayoutOperation op);

// frmJyoho2: the kinds ticked.
struct LayoutOperationDialog {
  bool daily = false;    // 日報
  bool monthly = false;  // 月報
  bool yearly = false;   // 年報
};

// Form_Load: ticks the kind the editor shows (its kind box's position).
void LoadLayoutOperationDialog(LayoutOperationDialog& dialog, int kind_index);

inline constexpr char kLayoutTitleTooLong[] = "文字数がオーバーしています。";
inline constexpr char kLayoutAskRegister[] =
    "表示中のページレイアウト情報を登録します。よろしいですか？";
inline constexpr char kLayoutAskClear[] =
    "表示中のページレイアウト情報をクリアします。よろしいですか？";
inline constexpr char kLayoutAskDelete[] =
    "表示中のページレイアウト情報を削除し、ページを詰めます。よろしいですか？";
inline constexpr char kLayoutAskInsert[] = "ページレイアウト情報を挿入します。よろしいですか？";
// Ours: a failure told as what it is, not as the title check's text.
inline constexpr char kLayoutOperationFailed[] = "ページレイアウトを更新できません ｴﾗｰ番号 ";
// Ours: page 1000 could neither be edited nor printed.
inline constexpr char kLayoutInsertPastLastPage[] =
    "999ページを超えるページができるため挿入できません。";

// What 実行 leaves for the form to do.
enum class LayoutOperationOutcome {
  kStayOpen,       // a check refused, No, or a failure: the dialog stays
  kClose,          // done: unload the dialog
  kCloseAndReset,  // done: unload it and show page 1 of 日報 afresh
};

// 実行: the checks and question of `op`, then `op` on every ticked kind in
// the order 日報, 月報, 年報, all in one transaction, through `busy`.
LayoutOperationOutcome RunLayoutOperation(LayoutOperation op, const LayoutOperationDialog& dialog,
                                          const LayoutPage& page, db::Database& master,
                                          MessageSeam& seam, const BusyRunner& busy = RunPlainly);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_LAYOUT_PAGES_H_
