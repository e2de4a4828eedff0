#ifndef VELMORI_SETTINGS_PRINT_PAGES_H_
#define VELMORI_SETTINGS_PRINT_PAGES_H_

// frmPageOut: of the pages laid out for a report kind, the print list holds
// those the scheduled run prints. The dialog lists the pages that have
// layout rows and the print list, moves page numbers between them in
// memory, and replaces the kind's print list by its list at 登  録.

#include <string>
#include <vector>

#include "platform/db/db.h"
#include "platform/notice/message_seam.h"
#include "settings/busy.h"
#include "settings/layout_pages.h"

namespace velmori {

// The kind shown and its two page lists; an index of -1 is no selection.
struct PrintPagesState {
  int kind_index = 0;  // position in 日報, 月報, 年報
  std::vector<std::string> registered_pages;
  int registered_index = -1;
  std::vector<std::string> printed_pages;
  int printed_index = -1;
};

inline constexpr char kPrintPagesChooseFirst[] = "登録リストで選択してください";
inline constexpr char kPrintPagesDuplicate[] = "ページがダブっています。";
inline constexpr char kPrintPagesAskRegister[] = "登録します。よろしいですか？";
// Ours: the dialog had no word for a failure of its own.
inline constexpr char kPrintPagesStoreFailed[] = "印刷ページを登録できません ｴﾗｰ番号 ";

// ListSet: both lists of the kind shown, read afresh. Throws on failure.
void ListSet(PrintPagesState& state, db::Database& master);
// cmbJyoho_Click: the kind chosen; a list that cannot be read is told. The
// reading runs through `busy`.
void ChoosePrintPagesKind(PrintPagesState& state, db::Database& master, MessageSeam& seam,
                          int position, const BusyRunner& busy = RunPlainly);

// ＞, ＞＞, ＜, ＜＜.
void AddPrintPage(PrintPagesState& state, MessageSeam& seam);
void AddAllPrintPages(PrintPagesState& state);
void RemovePrintPage(PrintPagesState& state, MessageSeam& seam);
void RemoveAllPrintPages(PrintPagesState& state);

// 登  録: asks, then replaces the kind's print list in one transaction (a
// failure leaves the stored list as it was), through `busy`; an entry
// equal to the one before it is stored once.
void RegisterPrintPages(PrintPagesState& state, db::Database& master, MessageSeam& seam,
                        const BusyRunner& busy = RunPlainly);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_PRINT_PAGES_H_
