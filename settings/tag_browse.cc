/*
 * Fills the tag editor and formula dialog from the current row of TagBrowseSet, clears the editor
 * for a new tag, and deletes or finds a tag by its number. ShowTag reads codes through helpers
 * that turn Null or non-numeric values into "nothing". It resolves heading keys against the
 * store's heading sets and ticks kind boxes from the stored kind code. DeleteTag and FindTagById
 * run their database work inside `busy`, wrapped by NoticeOnFailure. Each records a notice text
 * that is shown only after both have returned, and both locate the tag through FindKeepingPlace.
 */
#include "settings/tag_browse.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/tags/tag_codes.h"
#include "core/tags/tag_fields.h"
#include "platform/base/error.h"
#include "settings/error_notice.h"
#include "settings/heading_editor.h"

namespace velmori {
namespace {

// A stored code, or nothing for Null and for a text that is no number.
std::optional<int64_t> CodeOf(const db::Recordset& tag, const char* field) {
  const db::Value v = tag.Field(field);
  if (v.IsNull()) return std::nullopt;
  try {
    return v.AsInteger();
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// Null and non-numeric codes read as false; any nonzero code, such as -1, reads as true.
bool FlagOf(const db::Recordset& tag, const char* field) {
  const std::optional<int64_t> v = CodeOf(tag, field);
  return v && *v != 0;
}

void ShowHeading(TagStore& store, HeadingKind kind, const db::Recordset& tag, ComboBox& combo) {
  const char* key_field = HeadingTableOf(kind).key_field;
  const db::Value key = tag.Field(key_field);
  db::Recordset& set = store.Headings(kind);
  // The lookup runs only for a non-Null key; the short-circuit below keeps NoMatch from being read
  // when no lookup ran.
  if (!key.IsNull()) set.FindFirst(key_field, key);
  // Any of three cases selects the first list entry: a Null key, no heading row with that key (say
  // 77), or a heading row whose name is empty.
  if (key.IsNull() || set.NoMatch() || set.Field(col::kHeadingName).AsText().empty()) {
    combo.SelectFirst();
  } else {
    combo.text = set.Field(col::kHeadingName).AsText();
  }
}

// Leaves excel_read_link alone; ShowTag sets that box itself after choosing the kind.
void UncheckKinds(TagEditorState& form) {
  form.pulse_counter = form.power_factor = form.calculated = form.run_time = false;
  form.excel_result = form.odbc = form.hour_before = false;
}

// One snapshot of all tags serves every operand. Slot i pairs with col::kOperands[i], and a Null
// id, or an id with no tag such as a deleted one or 999, leaves its slot empty.
void ShowOperands(db::Database& master, const db::Recordset& tag, CalcFormState& calc) {
  auto operands = master.OpenRecordset(AllTagsSql(), db::RecordsetType::kSnapshot);
  for (size_t i = 0; i < calc.Memory.size(); ++i) {
    calc.Memory[i].clear();
    const std::optional<int64_t> id = CodeOf(tag, col::kOperands[i]);
    if (!id) continue;
    operands->FindFirst(col::kTagId, db::Value(*id));
    if (!operands->NoMatch()) calc.Memory[i] = TagNameOf(*operands);
  }
  calc.formula = tag.Field(col::kFormula).AsText();
  operands->Close();
}

// Moves the set to the tag numbered `id`. When there is none, the set
// stays on the row it stood on, so the tag on screen stays the one an
// overwrite acts on.
bool FindKeepingPlace(db::Recordset& set, std::optional<int64_t> id) {
  // The current row is read before any FindFirst, so a miss can re-find it and the set ends on the
  // row it began on.
  std::optional<int64_t> here;
  try {
    here = TagIdOf(set);
  } catch (const Failure&) {
    // no current row
  }
  if (id) {
    set.FindFirst(col::kTagId, db::Value(*id));
    if (!set.NoMatch()) return true;
  }
  if (here) set.FindFirst(col::kTagId, db::Value(*here));
  return false;
}

}  // namespace

// The whole text must be consumed. "2.5" stops at the dot, "1 OR 1=1" stops at the space, and an
// empty or out-of-range text fails, so each of these yields nullopt.
std::optional<int64_t> TagNumber(std::string_view text) {
  int64_t id = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, id);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return id;
}

void ShowTag(TagStore& store, TagEditorState& form, CalcFormState& calc) {
  db::Recordset& tag = *store.TagBrowseSet;
  // An empty set clears only the editor; the formula dialog keeps what it holds.
  if (tag.RecordCount() == 0) {
    ClearTagForm(form);
    return;
  }
  form.tag_id = tag.Field(col::kTagId).AsText();
  form.tag_name = TagNameOf(tag);
  form.comment = tag.Field(col::kTagName).AsText();
  form.display_format.text = PatternOf(tag);
  form.upper_limit = tag.Field(col::kUpperLimit).AsText();
  form.lower_limit = tag.Field(col::kLowerLimit).AsText();

  ShowHeading(store, HeadingKind::kMajor, tag, form.major_heading);
  ShowHeading(store, HeadingKind::kMiddle, tag, form.middle_heading);
  ShowHeading(store, HeadingKind::kMinor, tag, form.minor_heading);
  ShowHeading(store, HeadingKind::kUnit, tag, form.unit);

  form.total_flag = FlagOf(tag, col::kTotalFlag);
  form.average_flag = FlagOf(tag, col::kAverageFlag);
  form.maximum_flag = FlagOf(tag, col::kMaximumFlag);
  form.minimum_flag = FlagOf(tag, col::kMinimumFlag);

  // A code outside its group selects nothing new.
  if (auto c = CodeOf(tag, col::kCollectionKind); c && *c >= 0 && *c <= 5) {
    form.collection_kind = static_cast<int16_t>(*c);
  }
  if (auto c = CodeOf(tag, col::kRollupKind); c && *c >= 0 && *c <= 4) {
    form.rollup_kind = static_cast<int16_t>(*c);
  }

  // A Null or non-numeric kind takes kNoCode and falls to the default case.
  const int64_t kind = CodeOf(tag, col::kTagKind).value_or(kNoCode);
  // Every box and companion is reset first, so values left by a previously shown tag of another
  // kind do not survive.
  UncheckKinds(form);
  form.pulse_maximum.clear();
  form.conversion_factor.clear();
  form.odbc_query.clear();
  switch (kind) {
    case kPulseTag:
      form.pulse_counter = true;
      form.pulse_maximum = tag.Field(col::kPulseMax).AsText();
      form.conversion_factor = tag.Field(col::kConversionFactor).AsText();
      break;
    case kPowerFactorLead:
    case kPowerFactorLag:
    case kPowerFactorAbsolute:
      form.power_factor = true;
      // Stores the kind code itself as the option. Other kinds leave power_factor_kind as it was.
      form.power_factor_kind = static_cast<int16_t>(kind);
      break;
    case kCalcTag:
      form.calculated = true;
      // Only a calculated tag refreshes the formula dialog.
      ShowOperands(*store.SharedDatabase, tag, calc);
      break;
    case kRunTimeTag: form.run_time = true; break;
    case kExcelResultTag:
      form.excel_result = true;
      form.excel_cell = tag.Field(col::kExcelCell).AsText();
      break;
    case kOdbcTag:
      form.odbc = true;
      form.odbc_query = tag.Field(col::kOdbcQuery).AsText();
      break;
    case kHourBeforeTag: form.hour_before = true; break;
    default:  // 0, and codes no kind has: no kind box
      break;
  }

  // The EXCEL read link; an EXCEL write tag keeps its own box.
  if (CodeOf(tag, col::kExcelFlag) == 1) {
    form.excel_cell = tag.Field(col::kExcelCell).AsText();
    form.excel_read_link = kind != kExcelResultTag;
    form.excel_result = kind == kExcelResultTag;
  } else {
    form.excel_read_link = false;
    // Kind 7's cell, filled in the switch above, survives here; every other kind loses its cell.
    if (kind != kExcelResultTag) form.excel_cell.clear();
  }
}

void ClearTagForm(TagEditorState& form) {
  form.tag_id.clear();
  form.tag_name.clear();
  form.comment.clear();
  form.upper_limit.clear();
  form.lower_limit.clear();
  form.display_format.SelectFirst();
  form.major_heading.SelectFirst();
  form.middle_heading.SelectFirst();
  form.minor_heading.SelectFirst();
  form.unit.SelectFirst();
  // A new tag starts with all four aggregate flags ticked.
  form.total_flag = form.average_flag = form.maximum_flag = form.minimum_flag = true;
  UncheckKinds(form);
  form.excel_read_link = false;
  form.excel_cell.clear();
  form.odbc_query.clear();
  form.pulse_maximum.clear();
  form.conversion_factor.clear();
  form.collection_kind = kInstantCollection;  // optSyun 瞬時値
  form.power_factor_kind = kPowerFactorLead;  // optSusumi 進み
  form.rollup_kind = kRollupTotal;            // optTotal 合計値
}

void DeleteTag(TagStore& store, TagEditorState& form, CalcFormState& calc, MessageSeam& seam,
               const BusyRunner& busy) {
  // Told after the work, not from inside it.
  const char* nothing = nullptr;
  NoticeOnFailure(seam, kDeleteTagFailed, [&] {
    busy([&] {
      db::Recordset& set = *store.TagBrowseSet;
      if (set.RecordCount() == 0) {
        nothing = kNothingToDelete;
        return;
      }
      // The number comes from the tag_id text on screen, not from the current row, so a number
      // with no tag deletes nothing and the set stays put.
      if (!FindKeepingPlace(set, TagNumber(form.tag_id))) {
        nothing = kTagToDeleteNotFound;
        return;
      }
      set.Delete();
      if (set.RecordCount() == 0) {
        ClearTagForm(form);
        return;
      }
      // The first row is shown after a delete, not the neighbour of the deleted row.
      set.MoveFirst();
      ShowTag(store, form, calc);
    });
  });
  if (nothing != nullptr) seam.Notice(nothing, kNoticeTitle);
}

void FindTagById(TagStore& store, TagEditorState& form, CalcFormState& calc, MessageSeam& seam,
                 std::string_view id, const BusyRunner& busy) {
  // Told after the work, not from inside it.
  const char* nothing = nullptr;
  NoticeOnFailure(seam, kFindTagFailed, [&] {
    busy([&] {
      db::Recordset& set = *store.TagBrowseSet;
      if (set.RecordCount() == 0) {
        nothing = kNothingToFind;
        return;
      }
      // A text that is no number, such as "x" or "", is reported like an unknown number.
      if (!FindKeepingPlace(set, TagNumber(id))) {
        nothing = kTagNotFound;
        return;
      }
      ShowTag(store, form, calc);
    });
  });
  if (nothing != nullptr) seam.Notice(nothing, kNoticeTitle);
}

}  // namespace velmori
