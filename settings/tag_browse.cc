#include "settings/tag_browse.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "core/tag_codes.h"
#include "platform/error.h"
#include "settings/error_notice.h"
#include "settings/heading_editor.h"

namespace velmori {
namespace {

constexpr char kOperandSql[] = "SELECT * FROM M_TAG ORDER BY TAG";
constexpr const char* kOperandFields[] = {"A", "B", "C", "D", "E", "F"};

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

bool FlagOf(const db::Recordset& tag, const char* field) {
  const std::optional<int64_t> v = CodeOf(tag, field);
  return v && *v != 0;
}

void ShowHeading(TagStore& store, HeadingKind kind, const db::Recordset& tag, ComboBox& combo) {
  const char* key_field = HeadingTableOf(kind).key_field;
  const db::Value key = tag.Field(key_field);
  db::Recordset& set = store.Headings(kind);
  if (!key.IsNull()) set.FindFirst(key_field, key);
  if (key.IsNull() || set.NoMatch() || set.Field("名称").AsText().empty()) {
    combo.SelectFirst();
  } else {
    combo.text = set.Field("名称").AsText();
  }
}

void UncheckKinds(TagEditorState& form) {
  form.chkPals = form.chkRiki = form.chkCalc = form.chkUnten = false;
  form.chkKakin = form.chkDB = form.chkMae = false;
}

void ShowOperands(db::Database& master, const db::Recordset& tag, CalcFormState& calc) {
  auto operands = master.OpenRecordset(kOperandSql, db::RecordsetType::kSnapshot);
  for (size_t i = 0; i < calc.Memory.size(); ++i) {
    calc.Memory[i].clear();
    const std::optional<int64_t> id = CodeOf(tag, kOperandFields[i]);
    if (!id) continue;
    operands->FindFirst("TAG_ID", db::Value(*id));
    if (!operands->NoMatch()) calc.Memory[i] = operands->Field("TAG").AsText();
  }
  calc.txtCalc = tag.Field("CALC").AsText();
  operands->Close();
}

// Moves the set to the tag numbered `id`. When there is none, the set
// stays on the row it stood on, so the tag on screen stays the one an
// overwrite acts on.
bool FindKeepingPlace(db::Recordset& set, std::optional<int64_t> id) {
  std::optional<int64_t> here;
  try {
    here = set.Field("TAG_ID").AsInteger();
  } catch (const Failure&) {
    // no current row
  }
  if (id) {
    set.FindFirst("TAG_ID", db::Value(*id));
    if (!set.NoMatch()) return true;
  }
  if (here) set.FindFirst("TAG_ID", db::Value(*here));
  return false;
}

}  // namespace

std::optional<int64_t> TagNumber(std::string_view text) {
  int64_t id = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, id);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return id;
}

void ShowTag(TagStore& store, TagEditorState& form, CalcFormState& calc) {
  db::Recordset& tag = *store.TagBrowseSet;
  if (tag.RecordCount() == 0) {
    ClearTagForm(form);
    return;
  }
  form.txtTagID = tag.Field("TAG_ID").AsText();
  form.txtTagName = tag.Field("TAG").AsText();
  form.txtComment = tag.Field("TAG名称").AsText();
  form.cmbKeta.text = tag.Field("有効桁").AsText();
  form.txtMax = tag.Field("最大値").AsText();
  form.txtMin = tag.Field("最小値").AsText();

  ShowHeading(store, HeadingKind::kDai, tag, form.cmbDai);
  ShowHeading(store, HeadingKind::kTyu, tag, form.cmbTyu);
  ShowHeading(store, HeadingKind::kSyo, tag, form.cmbSyo);
  ShowHeading(store, HeadingKind::kTan, tag, form.cmbTan);

  form.chkTotal = FlagOf(tag, "TOTAL_FLG");
  form.chkAve = FlagOf(tag, "AVE_FLG");
  form.chkMax = FlagOf(tag, "MAX_FLG");
  form.chkMin = FlagOf(tag, "MIN_FLG");

  // A code outside its group selects nothing new.
  if (auto c = CodeOf(tag, "収集種別"); c && *c >= 0 && *c <= 5) {
    form.CollectionOption = static_cast<int16_t>(*c);
  }
  if (auto c = CodeOf(tag, "種別"); c && *c >= 0 && *c <= 4) {
    form.RollupOption = static_cast<int16_t>(*c);
  }

  const int64_t kind = CodeOf(tag, "P種別").value_or(kNoCode);
  UncheckKinds(form);
  form.txtMaxCnt.clear();
  form.txtKanzan.clear();
  form.txtQuery.clear();
  switch (kind) {
    case kPulseTag:
      form.chkPals = true;
      form.txtMaxCnt = tag.Field("パルスMAX").AsText();
      form.txtKanzan = tag.Field("換算係数").AsText();
      break;
    case kPowerFactorLead:
    case kPowerFactorLag:
    case kPowerFactorAbsolute:
      form.chkRiki = true;
      form.PowerFactorOption = static_cast<int16_t>(kind);
      break;
    case kCalcTag:
      form.chkCalc = true;
      ShowOperands(*store.SharedDatabase, tag, calc);
      break;
    case kRunTimeTag:
      form.chkUnten = true;
      break;
    case kExcelResultTag:
      form.chkKakin = true;
      form.txtDtag = tag.Field("CellName").AsText();
      break;
    case kOdbcTag:
      form.chkDB = true;
      form.txtQuery = tag.Field("QueryTEXT").AsText();
      break;
    case kHourBeforeTag:
      form.chkMae = true;
      break;
    default:  // 0, and codes no kind has: no kind box
      break;
  }

  // The EXCEL read link; an EXCEL write tag keeps its own box.
  if (CodeOf(tag, "ExFlg") == 1) {
    form.txtDtag = tag.Field("CellName").AsText();
    form.chkKakin2 = kind != kExcelResultTag;
    form.chkKakin = kind == kExcelResultTag;
  } else {
    form.chkKakin2 = false;
    if (kind != kExcelResultTag) form.txtDtag.clear();
  }
}

void ClearTagForm(TagEditorState& form) {
  form.txtTagID.clear();
  form.txtTagName.clear();
  form.txtComment.clear();
  form.txtMax.clear();
  form.txtMin.clear();
  form.cmbKeta.SelectFirst();
  form.cmbDai.SelectFirst();
  form.cmbTyu.SelectFirst();
  form.cmbSyo.SelectFirst();
  form.cmbTan.SelectFirst();
  form.chkTotal = form.chkAve = form.chkMax = form.chkMin = true;
  UncheckKinds(form);
  form.chkKakin2 = false;
  form.txtDtag.clear();
  form.txtQuery.clear();
  form.txtMaxCnt.clear();
  form.txtKanzan.clear();
  form.CollectionOption = 0;  // optSyun 瞬時値
  form.PowerFactorOption = kPowerFactorLead;  // optSusumi 進み
  form.RollupOption = kRollupTotal;  // optTotal 合計値
}

void DeleteTag(TagStore& store, TagEditorState& form, CalcFormState& calc, MessageSeam& seam) {
  NoticeOnFailure(seam, kDeleteTagFailed, [&] {
    db::Recordset& set = *store.TagBrowseSet;
    if (set.RecordCount() == 0) {
      seam.Notice(kNothingToDelete, kNoticeTitle);
      return;
    }
    if (!FindKeepingPlace(set, TagNumber(form.txtTagID))) {
      seam.Notice(kTagToDeleteNotFound, kNoticeTitle);
      return;
    }
    set.Delete();
    if (set.RecordCount() == 0) {
      ClearTagForm(form);
      return;
    }
    set.MoveFirst();
    ShowTag(store, form, calc);
  });
}

void FindTagById(TagStore& store, TagEditorState& form, CalcFormState& calc, MessageSeam& seam,
                 std::string_view id) {
  NoticeOnFailure(seam, kFindTagFailed, [&] {
    db::Recordset& set = *store.TagBrowseSet;
    if (set.RecordCount() == 0) {
      seam.Notice(kNothingToFind, kNoticeTitle);
      return;
    }
    if (!FindKeepingPlace(set, TagNumber(id))) {
      seam.Notice(kTagNotFound, kNoticeTitle);
      return;
    }
    ShowTag(store, form, calc);
  });
}

}  // namespace velmori
