#include "settings/tag_store.h"

#include <cstdint>
#include <optional>
#include <string>

#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/tags/tag_codes.h"
#include "core/tags/tag_fields.h"
#include "platform/base/error.h"
#include "platform/text/blanks.h"
#include "settings/error_notice.h"
#include "settings/tag_browse.h"

namespace velmori {
namespace {

double NumberOf(const std::string& text) { return db::Value(text).AsDouble(); }

// The key of the heading row named `text` (as typed, blanks kept), adding
// the row when its table has none: stored at once, before the tag, and
// found by the next tag of that name.
int64_t HeadingKeyFor(TagStore& store, HeadingKind kind, const std::string& text) {
  if (text.empty()) return kNoHeadingKey;
  const char* key_field = HeadingTableOf(kind).key_field;
  db::Recordset& set = store.Headings(kind);
  set.FindFirst(col::kHeadingName, db::Value(text));
  if (set.NoMatch()) {
    set.AddNew();
    set.SetField(col::kHeadingName, db::Value(text));
    set.Update();  // the added row is now current
  }
  return set.Field(key_field).AsInteger();
}

// The TAG_ID of the first tag named `name`, 0 when there is none.
int64_t OperandId(db::Recordset& operands, const std::string& text) {
  if (text.empty()) return 0;
  operands.FindFirst(col::kTag, db::Value(TrimBlanks(text)));
  if (operands.NoMatch()) return 0;
  return TagIdOf(operands);
}

// The fields of the pending row of TagBrowseSet from the editor's contents.
void WriteTagFields(TagStore& store, const TagEditorState& form, const CalcFormState& calc) {
  db::Recordset& tag = *store.TagBrowseSet;
  auto operands = store.SharedDatabase->OpenRecordset(AllTagsSql(), db::RecordsetType::kSnapshot);

  tag.SetField(col::kTag, db::Value(form.tag_name));
  tag.SetField(col::kTagName, db::Value(form.comment));
  tag.SetField(col::kPattern, db::Value(form.display_format.text));
  tag.SetField(col::kUpperLimit, db::Value(NumberOf(form.upper_limit)));
  tag.SetField(col::kLowerLimit, db::Value(NumberOf(form.lower_limit)));

  const std::pair<HeadingKind, const ComboBox*> headings[] = {
      {HeadingKind::kMajor, &form.major_heading},
      {HeadingKind::kMiddle, &form.middle_heading},
      {HeadingKind::kMinor, &form.minor_heading},
      {HeadingKind::kUnit, &form.unit},
  };
  for (const auto& [kind, combo] : headings) {
    tag.SetField(HeadingTableOf(kind).key_field,
                 db::Value(HeadingKeyFor(store, kind, combo->text)));
  }

  tag.SetField(col::kTotalFlag, db::Value(form.total_flag ? 1 : 0));
  tag.SetField(col::kAverageFlag, db::Value(form.average_flag ? 1 : 0));
  tag.SetField(col::kMaximumFlag, db::Value(form.maximum_flag ? 1 : 0));
  tag.SetField(col::kMinimumFlag, db::Value(form.minimum_flag ? 1 : 0));

  // A group without a selected option leaves its field alone.
  if (form.collection_kind)
    tag.SetField(col::kCollectionKind, db::Value(int{*form.collection_kind}));
  if (form.rollup_kind) tag.SetField(col::kRollupKind, db::Value(int{*form.rollup_kind}));

  const std::optional<int16_t> kind = TagKindOnScreen(form);
  if (kind) tag.SetField(col::kTagKind, db::Value(int{*kind}));
  switch (kind.value_or(kNoCode)) {
    case kPulseTag:
      tag.SetField(col::kPulseMax, db::Value(NumberOf(form.pulse_maximum)));
      tag.SetField(col::kConversionFactor, db::Value(NumberOf(form.conversion_factor)));
      break;
    case kCalcTag: {
      for (size_t i = 0; i < calc.Memory.size(); ++i) {
        tag.SetField(col::kOperands[i], db::Value(OperandId(*operands, calc.Memory[i])));
      }
      tag.SetField(col::kFormula, db::Value(TrimBlanks(calc.formula)));
      break;
    }
    case kRunTimeTag:
      tag.SetField(col::kPattern, db::Value("0"));  // minutes are counted whole
      break;
    case kExcelResultTag:
      tag.SetField(col::kExcelCell, db::Value(form.excel_cell));
      tag.SetField(col::kExcelFlag, db::Value(0));
      break;
    case kOdbcTag: tag.SetField(col::kOdbcQuery, db::Value(form.odbc_query)); break;
    default:  // the other kinds have no fields of their own
      break;
  }

  // The EXCEL read link goes with any kind.
  if (form.excel_read_link) {
    tag.SetField(col::kExcelCell, db::Value(form.excel_cell));
    tag.SetField(col::kExcelFlag, db::Value(1));
  } else {
    tag.SetField(col::kExcelFlag, db::Value(0));
    if (!form.excel_result) tag.SetField(col::kExcelCell, db::Value(""));
  }
  operands->Close();
}

// A row left pending by a failure would show through the set's fields.
void DropPendingRow(db::Recordset& set) {
  try {
    set.CancelUpdate();
  } catch (const Failure&) {
    // nothing was pending
  }
}

}  // namespace

std::optional<int16_t> TagKindOnScreen(const TagEditorState& form) {
  if (form.pulse_counter) return kPulseTag;
  if (form.power_factor) return form.power_factor_kind;
  if (form.calculated) return kCalcTag;
  if (form.run_time) return kRunTimeTag;
  if (form.excel_result) return kExcelResultTag;
  if (form.odbc) return kOdbcTag;
  return form.hour_before ? kHourBeforeTag : kNormalTag;
}

bool AddTag(TagStore& store, TagEditorState& form, CalcFormState& calc, MessageSeam& seam,
            const BusyRunner& busy) {
  const bool stored = NoticeOnFailure(seam, kAddTagFailed, [&] {
    busy([&] {
      try {
        store.TagBrowseSet->AddNew();
        WriteTagFields(store, form, calc);
        store.TagBrowseSet->Update();
      } catch (...) {
        DropPendingRow(*store.TagBrowseSet);
        throw;
      }
    });
  });
  // The added row is the current one now; showing it puts its TAG_ID in
  // txtTagID, so what follows acts on the tag just added.
  if (stored) {
    NoticeOnFailure(seam, kShowTagFailed, [&] { busy([&] { ShowTag(store, form, calc); }); });
  }
  return stored;
}

bool UpdateTag(TagStore& store, const TagEditorState& form, const CalcFormState& calc,
               MessageSeam& seam, const BusyRunner& busy) {
  return NoticeOnFailure(seam, kUpdateTagFailed, [&] {
    busy([&] {
      try {
        store.TagBrowseSet->Edit();
        WriteTagFields(store, form, calc);
        store.TagBrowseSet->Update();
      } catch (...) {
        DropPendingRow(*store.TagBrowseSet);
        throw;
      }
    });
  });
}

}  // namespace velmori
