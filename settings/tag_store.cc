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

  tag.SetField("TAG", db::Value(form.txtTagName));
  tag.SetField("TAG名称", db::Value(form.txtComment));
  tag.SetField("有効桁", db::Value(form.cmbKeta.text));
  tag.SetField("最大値", db::Value(NumberOf(form.txtMax)));
  tag.SetField("最小値", db::Value(NumberOf(form.txtMin)));

  const std::pair<HeadingKind, const ComboBox*> headings[] = {
      {HeadingKind::kDai, &form.cmbDai},
      {HeadingKind::kTyu, &form.cmbTyu},
      {HeadingKind::kSyo, &form.cmbSyo},
      {HeadingKind::kTan, &form.cmbTan},
  };
  for (const auto& [kind, combo] : headings) {
    tag.SetField(HeadingTableOf(kind).key_field, db::Value(HeadingKeyFor(store, kind, combo->text)));
  }

  tag.SetField("TOTAL_FLG", db::Value(form.chkTotal ? 1 : 0));
  tag.SetField("AVE_FLG", db::Value(form.chkAve ? 1 : 0));
  tag.SetField("MAX_FLG", db::Value(form.chkMax ? 1 : 0));
  tag.SetField("MIN_FLG", db::Value(form.chkMin ? 1 : 0));

  // A group without a selected option leaves its field alone.
  if (form.CollectionOption) tag.SetField("収集種別", db::Value(int{*form.CollectionOption}));
  if (form.RollupOption) tag.SetField("種別", db::Value(int{*form.RollupOption}));

  const std::optional<int16_t> kind = TagKindOnScreen(form);
  if (kind) tag.SetField("P種別", db::Value(int{*kind}));
  switch (kind.value_or(kNoCode)) {
    case kPulseTag:
      tag.SetField("パルスMAX", db::Value(NumberOf(form.txtMaxCnt)));
      tag.SetField("換算係数", db::Value(NumberOf(form.txtKanzan)));
      break;
    case kCalcTag: {
      static const char* const kOperandFields[] = {"A", "B", "C", "D", "E", "F"};
      for (size_t i = 0; i < calc.Memory.size(); ++i) {
        tag.SetField(kOperandFields[i], db::Value(OperandId(*operands, calc.Memory[i])));
      }
      tag.SetField("CALC", db::Value(TrimBlanks(calc.txtCalc)));
      break;
    }
    case kRunTimeTag:
      tag.SetField("有効桁", db::Value("0"));  // minutes are counted whole
      break;
    case kExcelResultTag:
      tag.SetField("CellName", db::Value(form.txtDtag));
      tag.SetField("ExFlg", db::Value(0));
      break;
    case kOdbcTag:
      tag.SetField("QueryTEXT", db::Value(form.txtQuery));
      break;
    default:  // the other kinds have no fields of their own
      break;
  }

  // The EXCEL read link goes with any kind.
  if (form.chkKakin2) {
    tag.SetField("CellName", db::Value(form.txtDtag));
    tag.SetField("ExFlg", db::Value(1));
  } else {
    tag.SetField("ExFlg", db::Value(0));
    if (!form.chkKakin) tag.SetField("CellName", db::Value(""));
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
  if (form.chkPals) return kPulseTag;
  if (form.chkRiki) return form.PowerFactorOption;
  if (form.chkCalc) return kCalcTag;
  if (form.chkUnten) return kRunTimeTag;
  if (form.chkKakin) return kExcelResultTag;
  if (form.chkDB) return kOdbcTag;
  return form.chkMae ? kHourBeforeTag : kNormalTag;
}

bool AddTag(TagStore& store, TagEditorState& form, CalcFormState& calc, MessageSeam& seam) {
  const bool stored = NoticeOnFailure(seam, kAddTagFailed, [&] {
    try {
      store.TagBrowseSet->AddNew();
      WriteTagFields(store, form, calc);
      store.TagBrowseSet->Update();
    } catch (...) {
      DropPendingRow(*store.TagBrowseSet);
      throw;
    }
  });
  // The added row is the current one now; showing it puts its TAG_ID in
  // txtTagID, so what follows acts on the tag just added.
  if (stored) NoticeOnFailure(seam, kShowTagFailed, [&] { ShowTag(store, form, calc); });
  return stored;
}

bool UpdateTag(TagStore& store, const TagEditorState& form, const CalcFormState& calc,
               MessageSeam& seam) {
  return NoticeOnFailure(seam, kUpdateTagFailed, [&] {
    try {
      store.TagBrowseSet->Edit();
      WriteTagFields(store, form, calc);
      store.TagBrowseSet->Update();
    } catch (...) {
      DropPendingRow(*store.TagBrowseSet);
      throw;
    }
  });
}

}  // namespace velmori
