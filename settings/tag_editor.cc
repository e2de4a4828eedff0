/*
 * Implements the tag editor's button handlers, which sit between the screen state in `form` and
 * the tag store: each store or delete first runs the checks and the Yes/No question, then hands
 * the database work to the tag store. Around that work each handler decides whether the day's raw
 * records shift. For an overwrite, the stored row is read before UpdateTag and compared with where
 * the screen would put the tag; for a delete, the stored row alone decides. OpenTagEditor clears
 * TagsChanged and opens the record sets the other handlers browse and store through;
 * CloseTagEditorClicked reads the flag to offer the rebuild.
 */
#include "settings/tag_editor.h"

#include <optional>
#include <string>

#include "core/config/config.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/tags/tag_codes.h"
#include "core/tags/tag_fields.h"
#include "platform/text/format.h"
#include "settings/error_notice.h"
#include "settings/heading_editor.h"
#include "settings/opc_fetch.h"
#include "settings/tag_browse.h"

namespace velmori {
namespace {

// Tell and Ask give every notice and question of the editor the same title and no icon, so the
// handlers pass only the text.
void Tell(MessageSeam& seam, const char* text) { seam.Notice(text, kNoticeTitle, MsgIcon::kNone); }

// True is taken as Yes: every caller stops on false.
bool Ask(MessageSeam& seam, const char* text) {
  return seam.AskYesNo(text, kNoticeTitle, MsgIcon::kNone);
}

// Where a tag stands among the raw records: by its name, if it has one.
struct RecordPlace {
  // Matters for the record order only while the tag is collected; see ShiftsRecords.
  std::string name;
  // Both codes stay kNoCode only in a default-built place; StoredPlace always fills them from the
  // row.
  int16_t kind = kNoCode;        // P種別
  int16_t collection = kNoCode;  // 収集種別

  // Judged as the aggregation programs judge it when they number the
  // records.
  bool collected() const { return IsCollectedTag(kind, collection); }
};

// The row stored under `id`, read afresh; nothing when there is none.
std::optional<RecordPlace> StoredPlace(db::Database& master, std::optional<int64_t> id) {
  // A form with no tag id has no stored row to compare against, so the caller leaves TagsChanged
  // as it is.
  if (!id) return std::nullopt;
  const std::string sql = "SELECT " +
                          JoinedNames({col::kTag, col::kTagKind, col::kCollectionKind}, ",") +
                          " FROM " + tbl::kTagMaster + " WHERE " + col::kTagId + " = ?";
  // The id is bound as a parameter, and only the current row of the snapshot is read.
  auto row = master.OpenRecordset(sql, db::RecordsetType::kSnapshot, {db::Value(*id)});
  if (row->Eof()) return std::nullopt;
  return RecordPlace{TagNameOf(*row), TagKindOf(*row), CollectionKindOf(*row)};
}

// The row the editor stands on, as stored.
std::optional<RecordPlace> CurrentStoredPlace(TagStore& store) {
  std::optional<int64_t> id;
  try {
    // The id comes from the browse set's current row, not from the form's id box.
    id = TagIdOf(*store.TagBrowseSet);
  } catch (const Failure&) {
    return std::nullopt;  // no current row: the overwrite fails by itself
  }
  return StoredPlace(*store.SharedDatabase, id);
}

// Where the screen puts the tag when it is stored over `stored`: a group
// the screen leaves unset keeps the stored code.
RecordPlace ScreenPlace(const TagEditorState& form, const RecordPlace& stored) {
  // A screen that renames stored {A, kind k, collection c} to A2 and leaves both groups unset
  // gives {A2, k, c}, so only the name differs.
  return RecordPlace{form.tag_name, TagKindOnScreen(form).value_or(stored.kind),
                     form.collection_kind.value_or(stored.collection)};
}

// A tag entering or leaving the collected set shifts the records either way. While it stays
// collected, only a rename moves it in TAG order, and a tag collected neither before nor after
// never shifts them. For example, A renamed A2 while collected gives true; calculated K renamed K2
// gives false.
bool ShiftsRecords(const RecordPlace& before, const RecordPlace& after) {
  if (before.collected() != after.collected()) return true;
  return before.collected() && before.name != after.name;
}

// The OPC server the tag information fetch asks.
void ReadOpcServer(TagEditor& editor) {
  editor.OpcNodeName = ReadConfigValue(keys::kNodeName);
  editor.OpcServerName = ReadConfigValue(keys::kOpcServerName);
  // The server a new installation names, when the configuration names none.
  if (editor.OpcServerName.empty()) editor.OpcServerName = keys::kOpcServerName.initial;
}
// The two keys ReadOpcServer reads, listed for TagEditorConfigReads.
constexpr KeyList<2> kOpcServerKeys = {&keys::kNodeName, &keys::kOpcServerName};

}  // namespace

// The read goes through a throwaway TagEditor, so the configuration is read exactly as
// OpenTagEditor reads it; the editor and its values are dropped when the lambda returns.
std::vector<ConfigReading> TagEditorConfigReads() {
  return {{kOpcServerKeys, [] {
             TagEditor editor;
             ReadOpcServer(editor);
           }}};
}

void OpenTagEditor(TagEditor& editor, db::Database& master, CalcFormState& calc) {
  // Cleared first so that a flag left from an earlier opening does not offer a rebuild at the next
  // close.
  editor.TagsChanged = false;
  ReadOpcServer(editor);

  // Record sets from an earlier opening are closed before new ones are opened on `master`.
  CloseTagEditor(editor);
  OpenTagStore(editor.store, master);
  TagEditorState& form = editor.form;
  // These lists are read through the store, so they come after OpenTagStore.
  form.major_heading.list = HeadingLookupNames(editor.store, HeadingKind::kMajor);
  form.middle_heading.list = HeadingLookupNames(editor.store, HeadingKind::kMiddle);
  form.minor_heading.list = HeadingLookupNames(editor.store, HeadingKind::kMinor);
  form.unit.list = HeadingLookupNames(editor.store, HeadingKind::kUnit);
  form.display_format.list = KetaList();
  // ShowTag clears the editor when the tag master holds no tag.
  ShowTag(editor.store, form, calc);
}

void CloseTagEditor(TagEditor& editor) { CloseTagStore(editor.store); }

bool CheckTagBeforeStore(const TagEditorState& form, MessageSeam& seam) {
  if (!IsNumeric(form.upper_limit)) {
    Tell(seam, kMaxNotNumber);
    return false;
  }
  if (!IsNumeric(form.lower_limit)) {
    Tell(seam, kMinNotNumber);
    return false;
  }
  // The collection kind is optional, so an unset kind also compares unequal and a counter without
  // any kind gets the warning too.
  if (form.pulse_counter && form.collection_kind != kInstantCollection)
    Tell(seam, kPulseNeedsInstant);
  if (form.tag_name.empty()) {
    Tell(seam, kTagNameMissing);
    return false;
  }
  return true;
}

void AddTagClicked(TagEditor& editor, CalcFormState& calc, MessageSeam& seam,
                   const BusyRunner& busy) {
  if (!CheckTagBeforeStore(editor.form, seam) || !Ask(seam, kAskAdd)) return;
  // Unlike the overwrite and the delete, this rule does not ask IsCollectedTag: only the 計算 box
  // and the manual collection kind exempt a tag, so an EXCEL write or ODBC tag still sets the
  // flag.
  if (!editor.form.calculated && editor.form.collection_kind != kManualCollection) {
    editor.TagsChanged = true;
  }
  AddTag(editor.store, editor.form, calc, seam, busy);
}

void EditTagClicked(TagEditor& editor, CalcFormState& calc, MessageSeam& seam,
                    const BusyRunner& busy) {
  if (!CheckTagBeforeStore(editor.form, seam) || !Ask(seam, kAskOverwrite)) return;
  std::optional<RecordPlace> before;
  // The stored row must be read before UpdateTag, because afterwards it already holds the screen's
  // values. A failing read is told as an update failure and stops before anything is stored.
  if (!NoticeOnFailure(seam, kUpdateTagFailed,
                       [&] { busy([&] { before = CurrentStoredPlace(editor.store); }); })) {
    return;
  }
  // With no stored row there is nothing to compare, and the flag stays as it was.
  const std::optional<RecordPlace> after =
      before ? std::optional(ScreenPlace(editor.form, *before)) : std::nullopt;
  // The flag follows only a store for which UpdateTag returned true.
  if (UpdateTag(editor.store, editor.form, calc, seam, busy) && before &&
      ShiftsRecords(*before, *after)) {
    editor.TagsChanged = true;
  }
}

void DeleteTagClicked(TagEditor& editor, CalcFormState& calc, MessageSeam& seam,
                      const BusyRunner& busy) {
  // An empty name is refused before the question is asked.
  if (editor.form.tag_name.empty()) {
    Tell(seam, kCannotDelete);
    return;
  }
  if (!Ask(seam, kAskDelete)) return;
  std::optional<RecordPlace> stored;
  if (!NoticeOnFailure(seam, kDeleteTagFailed, [&] {
        busy([&] {
          // An empty or unmatched id yields no row, which leaves the flag alone and leaves
          // DeleteTag to tell that there is nothing to delete.
          stored = StoredPlace(*editor.store.SharedDatabase, TagNumber(editor.form.tag_id));
        });
      })) {
    return;
  }
  // Set before DeleteTag runs, whatever DeleteTag's outcome.
  if (stored && stored->collected()) editor.TagsChanged = true;
  DeleteTag(editor.store, editor.form, calc, seam, busy);
}

void MoveTag(TagEditor& editor, CalcFormState& calc, TagMove move) {
  db::Recordset& set = *editor.store.TagBrowseSet;
  // With an empty browse set, ShowTag is not called, so the form keeps what it shows.
  if (set.RecordCount() == 0) return;
  switch (move) {
    case TagMove::kFirst: set.MoveFirst(); break;
    case TagMove::kLast: set.MoveLast(); break;
    case TagMove::kNext:
      set.MoveNext();
      // Stepping past the last record lands on EOF; moving back keeps a current row for ShowTag.
      if (set.Eof()) set.MoveLast();
      break;
    case TagMove::kPrevious:
      set.MovePrevious();
      if (set.Bof()) set.MoveFirst();
      break;
  }
  ShowTag(editor.store, editor.form, calc);
}

bool FormulaButtonClicked(const TagEditorState& form, MessageSeam& seam) {
  if (form.calculated) return true;
  Tell(seam, kTickCalcFirst);
  return false;
}

void CloseTagEditorClicked(const TagEditor& editor, bool client_mode, MessageSeam& seam,
                           const std::function<bool()>& rebuild) {
  // A client, or an editor whose flag is clear, returns before the question, so neither is asked.
  if (client_mode || !editor.TagsChanged || !Ask(seam, kAskRebuild)) return;
  // A false from `rebuild` adds nothing here, since the rebuild has told its own failure.
  if (rebuild()) seam.Notice(kRebuildDone, kRebuildDoneTitle, MsgIcon::kNone);
}

}  // namespace velmori
