/*
 * Keeps the print-page dialog's two lists in a PrintPagesState. ListSet fills the registered list
 * with the distinct page numbers of the chosen kind's layout rows and fills the print list from
 * that kind's stored print list. The buttons move page-number texts between the two lists in
 * memory only, and RegisterPrintPages writes the print list back in one transaction. Re-reading
 * the lists through ListSet discards any move not yet registered. Most button actions end with
 * both selections cleared, but a duplicate add leaves them on the clashing entries.
 */
#include "settings/print_pages.h"

#include <string>

#include "core/databases/schema_names.h"
#include "settings/error_notice.h"

namespace velmori {
namespace {

void ClearSelections(PrintPagesState& state) {
  state.registered_index = -1;
  state.printed_index = -1;
}

// True only for an index inside the list, so the -1 of no selection and an index left over from a
// longer list both count as not selected.
bool Selected(int index, const std::vector<std::string>& list) {
  return index >= 0 && index < static_cast<int>(list.size());
}

// A list entry as the page number it shows; an entry is always one we put
// there, so a text that is no number does not occur.
int64_t PageOf(const std::string& entry) { return db::Value(entry).AsInteger(); }

}  // namespace

// The layout rows come sorted by page, so comparing each row with the page before it keeps one
// entry per page: rows on pages 5, 1, 2, 1, 5 give "1", "2", "5". Rows with no page are skipped.
void ListSet(PrintPagesState& state, db::Database& master) {
  const LayoutTables& t = LayoutTablesOf(LayoutKindAt(state.kind_index));
  std::vector<std::string> registered;
  auto items = master.OpenRecordset(
      std::string("SELECT ") + col::kPageNo + " FROM [" + t.items + "] ORDER BY " + col::kPageNo,
      db::RecordsetType::kSnapshot);
  int64_t previous = 0;
  for (; !items->Eof(); items->MoveNext()) {
    const db::Value page = items->Field(col::kPageNo);
    if (page.IsNull()) continue;
    if (page.AsInteger() != previous) {
      previous = page.AsInteger();
      registered.push_back(std::to_string(previous));
    }
  }
  std::vector<std::string> out;
  auto listed = master.OpenRecordset(
      std::string("SELECT * FROM [") + t.print_list + "] ORDER BY " + col::kPage,
      db::RecordsetType::kSnapshot);
  for (; !listed->Eof(); listed->MoveNext()) out.push_back(listed->Field(col::kPage).AsText());
  // Both lists are replaced only after both queries have finished, so a query that throws leaves
  // the state's lists as they were.
  state.registered_pages = std::move(registered);
  state.printed_pages = std::move(out);
  ClearSelections(state);
}

void ChoosePrintPagesKind(PrintPagesState& state, db::Database& master, MessageSeam& seam,
                          int position, const BusyRunner& busy) {
  // The kind is stored first because ListSet reads the tables of state.kind_index.
  state.kind_index = position;
  NoticeOnFailure(seam, kListReadFailedText, [&] { busy([&] { ListSet(state, master); }); });
}

void AddPrintPage(PrintPagesState& state, MessageSeam& seam) {
  if (!Selected(state.registered_index, state.registered_pages)) {
    seam.Notice(kPrintPagesChooseFirst, kNoticeTitle);
    ClearSelections(state);
    return;
  }
  const std::string& page = state.registered_pages[state.registered_index];
  for (size_t i = 0; i < state.printed_pages.size(); ++i) {
    // Entries are compared as page numbers, not as text.
    if (PageOf(state.printed_pages[i]) == PageOf(page)) {
      // Both stay selected, so the engineer sees the entry it meets.
      state.printed_index = static_cast<int>(i);
      seam.Notice(kPrintPagesDuplicate, kNoticeTitle);
      return;
    }
  }
  state.printed_pages.push_back(page);
  ClearSelections(state);
}

void AddAllPrintPages(PrintPagesState& state) {
  // The registered list is copied whole, so a print entry whose page has no layout rows is
  // dropped: 7 beside registered 1, 2, 5 disappears.
  state.printed_pages = state.registered_pages;
  ClearSelections(state);
}

void RemovePrintPage(PrintPagesState& state, MessageSeam& seam) {
  if (!Selected(state.printed_index, state.printed_pages)) {
    seam.Notice(kPrintPagesChooseFirst, kNoticeTitle);
  } else {
    state.printed_pages.erase(state.printed_pages.begin() + state.printed_index);
  }
  // Selections are cleared in both branches, including after the notice.
  ClearSelections(state);
}

void RemoveAllPrintPages(PrintPagesState& state) {
  state.printed_pages.clear();
  ClearSelections(state);
}

void RegisterPrintPages(PrintPagesState& state, db::Database& master, MessageSeam& seam,
                        const BusyRunner& busy) {
  // Answering no returns before anything changes, the selections included.
  if (!seam.AskYesNo(kPrintPagesAskRegister, kNoticeTitle)) return;
  const LayoutTables& t = LayoutTablesOf(LayoutKindAt(state.kind_index));
  NoticeOnFailure(seam, kPrintPagesStoreFailed, [&] {
    busy([&] {
      // The delete and every insert share this transaction, so an exception before Commit, such as
      // an entry that is no number, leaves the stored list as it was.
      db::Transaction all(master);
      master.Execute(std::string("DELETE FROM [") + t.print_list + "]");
      const std::string insert =
          std::string("INSERT INTO [") + t.print_list + "] ([" + col::kPage + "]) VALUES (?)";
      // Only an entry equal to the one just before it is skipped, so 5, 3, 3, 5 stores 5, 3, 5.
      int64_t previous = 0;
      for (const std::string& entry : state.printed_pages) {
        const int64_t page = PageOf(entry);
        if (page == previous) continue;
        previous = page;
        master.Execute(insert, {db::Value(page)});
      }
      all.Commit();
    });
  });
  ClearSelections(state);
}

}  // namespace velmori
