#include "settings/tag_store.h"

#include <cstdint>
#include <optional>
#include <string>

#include "core/tag_codes.h"
#include "platform/error.h"
#include "settings/error_notice.h"
#include "settings/tag_browse.h"

namespace velmori {
namespace {

double NumberOf(const std::string& text) { return db::Value(text).AsDouble(); }

// Blanks around a name or formula are not part of it.
std::string TrimBlanks(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The key of the heading row named `text` (as typed, blanks kept), adding
// the row when its table has none: stored at once, before the tag, and
// found by the next tag of that name.
int64_t HeadingKeyFor(TagStore& store, HeadingKind kind, const std::string& text) {
  if (text.empty()) return kNoHeadingKey;
  const char* key_field = HeadingTableOf(kind).key_field;
  db::Recordset& set = store.Headings(kind);
  set.FindFirst("名称", db::Value(text));
  if (set.NoMatch()) {
    set.AddNew();
    set.SetField("名称", db::Value(text));
    set.Update();  // the added row is now current
  }
  return set.Field(key_field).AsInteger();
}

// The TAG_ID of the first tag named `name`, 0 when there is none.
int64_t OperandId(db::Recordset& operands, const std::string& text) {
  if (text.empty()) return 0;
  operands.FindFirst("TAG", db::Value(TrimBlanks(text)));
  if (operands.NoMatch()) return 0;
  return operands.Field("TAG_ID").AsInteger();
}

// The fields of the pending row of TagBrowseSet from the editor's contents.
void WriteTagFields(TagStore& store, const TagEditorState& form, const CalcFormState& calc) {
  db::Recordset& tag = *store.TagBrowseSet;
  auto operands = store.SharedDatabase->OpenRecordset(kTagBrowseSql, db::RecordsetType::kSnapshot);

  tag.SetField("TAG", db::Value(form.tag_name));
  tag.SetField("TAG名称", db::Value(form.comment));
  tag.SetField("有効桁", db::Value(form.display_format.text));
  tag.SetField("最大値", db::Value(NumberOf(form.upper_limit)));
  tag.SetField("最小値", db::Value(NumberOf(form.lower_limit)));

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

  tag.SetField("TOTAL_FLG", db::Value(form.total_flag ? 1 : 0));
  tag.SetField("AVE_FLG", db::Value(form.average_flag ? 1 : 0));
  tag.SetField("MAX_FLG", db::Value(form.maximum_flag ? 1 : 0));
  tag.SetField("MIN_FLG", db::Value(form.minimum_flag ? 1 : 0));

  // A group without a selected option leaves its field alone.
  if (form.collection_kind) tag.SetField("収集種別", db::Value(int{*form.collection_kind}));
  if (form.rollup_kind) tag.SetField("種別", db::Value(int{*form.rollup_kind}));

  const std::optional<int16_t> kind = TagKindOnScreen(form);
  if (kind) tag.SetField("P種別", db::Value(int{*kind}));
  switch (kind.value_or(kNoCode)) {
    case kPulseTag:
      tag.SetField("パルスMAX", db::Value(NumberOf(form.pulse_maximum)));
      tag.SetField("換算係数", db::Value(NumberOf(form.conversion_factor)));
      break;
    case kCalcTag: {
      static const char* const kOperandFields[] = {"A", "B", "C", "D", "E", "F"};
      for (size_t i = 0; i < calc.Memory.size(); ++i) {
        tag.SetField(kOperandFields[i], db::Value(OperandId(*operands, calc.Memory[i])));
      }
      tag.SetField("CALC", db::Value(TrimBlanks(calc.formula)));
      break;
    }
    case kRunTimeTag:
      tag.SetField("有効桁", db::Value("0"));  // minutes are counted whole
      break;
    case kExcelResultTag:
      tag.SetField("CellName", db::Value(form.excel_cell));
      tag.SetField("ExFlg", db::Value(0));
      break;
    case kOdbcTag: tag.SetField("QueryTEXT", db::Value(form.odbc_query)); break;
    default:  // the other kinds have no fields of their own
      break;
  }

  // The EXCEL read link goes with any kind.
  if (form.excel_read_link) {
    tag.SetField("CellName", db::Value(form.excel_cell));
    tag.SetField("ExFlg", db::Value(1));
  } else {
    tag.SetField("ExFlg", db::Value(0));
    if (!form.excel_result) tag.SetField("CellName", db::Value(""));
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
