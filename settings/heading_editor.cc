/*
 * Implements the heading editor's actions over HeadingEditorState. ListRef is the one reader: it
 * fills headings and HeadingListSet side by side, skips the key that stands for none, and clears
 * both the highlight and the current key. Here only ClickHeadingName sets CurrentKey, by matching
 * the clicked name. Rename and delete reread that row by key through CurrentRow, so both fail with
 * no current record when nothing was clicked since the last read. Register and rename share
 * StoreHeading's length check, question and failure notice, and every successful write ends by
 * rereading the list and highlighting its last entry.
 */
#include "settings/heading_editor.h"

#include <memory>
#include <utility>

#include "core/databases/schema_names.h"
#include "platform/base/error.h"
#include "settings/error_notice.h"
#include "settings/text_length.h"

namespace velmori {
namespace {

constexpr char kSource[] = "HeadingListSet";

// Indexed by the numeric value of HeadingKind, so the order must match the enum: kMajor 0, kMiddle
// 1, kMinor 2, kUnit 3. Major names take up to 40 characters; the others take up to 12.
const HeadingTableInfo kTables[] = {
    {"大項目", tbl::kMajorHeadings, col::kMajorHeadingNo, 40},
    {"中項目", tbl::kMiddleHeadings, col::kMiddleHeadingNo, 12},
    {"小項目", tbl::kMinorHeadings, col::kMinorHeadingNo, 12},
    {"単位", tbl::kUnits, col::kUnitNo, 12},
};

[[noreturn]] void NoCurrentRow() {
  // The throw reaches NoticeOnFailure, which turns it into the action's failure notice.
  throw Failure(err::kDbNoCurrentRecord, kSource, "No current record.");
}

// The current row of HeadingListSet, read afresh: a row that another
// program deleted meanwhile is no current row either.
std::unique_ptr<db::Recordset> CurrentRow(const HeadingEditorState& state, db::Database& master) {
  // CurrentKey is empty whenever no entry was clicked since the last ListRef.
  if (!state.CurrentKey) NoCurrentRow();
  const HeadingTableInfo& info = HeadingTableOf(state.kind);
  // The key is bound as a parameter; the table and field names come only from kTables. A dynaset
  // is opened so that Edit and Delete can act on the row.
  auto row = master.OpenRecordset(
      std::string("SELECT * FROM [") + info.table + "] WHERE [" + info.key_field + "] = ?",
      db::RecordsetType::kDynaset, {db::Value(*state.CurrentKey)});
  if (row->Eof()) NoCurrentRow();
  return row;
}

void SelectLast(HeadingEditorState& state) {
  // An empty list gives -1, the same as nothing highlighted. The last entry is the last in name
  // order, not necessarily the row just written.
  state.heading_index = static_cast<int>(state.headings.size()) - 1;
}

bool EditTextFits(const HeadingEditorState& state) {
  // Characters are counted, not bytes, so 12 full-width digits fit a 12-character kind and 13 do
  // not. An empty text always fails.
  const size_t length = CharacterCount(state.heading_text);
  return length > 0 && length <= HeadingTableOf(state.kind).max_chars;
}

// 登録 and 修正 share their checks, question and failure notice.
void StoreHeading(HeadingEditorState& state, db::Database& master, MessageSeam& seam,
                  const char* question, bool rename, const BusyRunner& busy) {
  if (!EditTextFits(state)) {
    seam.Notice(kHeadingTextInvalid, kNoticeTitle);
    return;
  }
  // A No answer leaves the database and the state untouched.
  if (!seam.AskYesNo(question, kNoticeTitle)) return;
  NoticeOnFailure(seam, kHeadingStoreFailed, [&] {
    busy([&] {
      const HeadingTableInfo& info = HeadingTableOf(state.kind);
      if (rename) {
        // Without a current key, CurrentRow throws before anything is edited.
        auto row = CurrentRow(state, master);
        row->Edit();
        row->SetField(col::kHeadingName, db::Value(state.heading_text));
        row->Update();
      } else {
        // Only the name: the database gives the key.
        master.Execute(std::string("INSERT INTO [") + info.table + "] ([" + col::kHeadingName +
                           "]) VALUES (?)",
                       {db::Value(state.heading_text)});
      }
      // The reread clears CurrentKey, so a second rename needs another click.
      ListRef(state, master);
      SelectLast(state);
    });
  });
}

}  // namespace

// No range check: kind must be one of the four enumerators.
const HeadingTableInfo& HeadingTableOf(HeadingKind kind) { return kTables[static_cast<int>(kind)]; }

std::string HeadingListSql(HeadingKind kind) {
  // Key 1 is not filtered here; ListRef drops it while reading.
  return std::string("SELECT * FROM ") + HeadingTableOf(kind).table + " ORDER BY " +
         col::kHeadingName;
}

void OpenHeadingEditor(HeadingEditorState& state, db::Database& master) {
  // Opening always starts on the major kind, whatever kind was shown before.
  state.kind = HeadingKind::kMajor;
  state.CurrentKey.reset();
  ListRef(state, master);
}

void ListRef(HeadingEditorState& state, db::Database& master) {
  const HeadingTableInfo& info = HeadingTableOf(state.kind);
  // The state is assigned only after the loop and Close, so a throw during the read leaves the
  // state as it was.
  auto set = master.OpenRecordset(HeadingListSql(state.kind), db::RecordsetType::kSnapshot);
  std::vector<HeadingListRow> rows;
  std::vector<std::string> entries;
  for (; !set->Eof(); set->MoveNext()) {
    const int64_t key = set->Field(info.key_field).AsInteger();
    // The row that stands for none is skipped by its key, whatever name it holds.
    if (key == kNoHeadingKey) continue;
    const db::Value name = set->Field(col::kHeadingName);
    HeadingListRow row{key, std::nullopt};
    if (!name.IsNull()) row.name = name.AsText();
    // A Null name is listed as an empty entry, but row.name stays empty, so clicking that entry
    // matches no row with a Null name.
    entries.push_back(row.name.value_or(""));
    rows.push_back(std::move(row));
  }
  set->Close();
  state.headings = std::move(entries);
  state.HeadingListSet = std::move(rows);
  state.heading_index = -1;
  state.CurrentKey.reset();
}

void ChooseHeadingKind(HeadingEditorState& state, db::Database& master, MessageSeam& seam,
                       HeadingKind kind, const BusyRunner& busy) {
  state.kind = kind;
  // The key is cleared before the read, so there is no current row even when the read fails.
  state.CurrentKey.reset();
  NoticeOnFailure(seam, kListReadFailedText, [&] { busy([&] { ListRef(state, master); }); });
}

void ClickHeadingName(HeadingEditorState& state, int index) {
  // An index outside the list is ignored and changes nothing.
  if (index < 0 || index >= static_cast<int>(state.headings.size())) return;
  state.heading_index = index;
  state.heading_text = state.headings[index];
  // The name as a value, whatever it holds: a quote is part of the name.
  state.CurrentKey.reset();
  // With duplicate names the first row in name order becomes current. Rows with a Null name never
  // match.
  for (const HeadingListRow& row : state.HeadingListSet) {
    if (row.name && *row.name == state.heading_text) {
      state.CurrentKey = row.key;
      break;
    }
  }
}

void RegisterHeading(HeadingEditorState& state, db::Database& master, MessageSeam& seam,
                     const BusyRunner& busy) {
  StoreHeading(state, master, seam, kHeadingAskRegister, /*rename=*/false, busy);
}

void RenameHeading(HeadingEditorState& state, db::Database& master, MessageSeam& seam,
                   const BusyRunner& busy) {
  StoreHeading(state, master, seam, kHeadingAskRename, /*rename=*/true, busy);
}

void DeleteHeading(HeadingEditorState& state, db::Database& master, MessageSeam& seam,
                   const BusyRunner& busy) {
  // Only the edit box is checked here; which row is deleted depends on CurrentKey alone.
  if (state.heading_text.empty()) {
    seam.Notice(kHeadingChooseToDelete, kNoticeTitle);
    return;
  }
  if (!seam.AskYesNo(kHeadingAskDelete, kNoticeTitle)) return;
  // The row last clicked, whatever the edit box holds by now.
  NoticeOnFailure(seam, kHeadingDeleteFailed, [&] {
    busy([&] {
      // Without a current key, or if the row has gone, this throws and the failure notice is
      // shown.
      auto row = CurrentRow(state, master);
      row->Delete();
      row->Close();
      ListRef(state, master);
      SelectLast(state);
    });
  });
}

}  // namespace velmori
