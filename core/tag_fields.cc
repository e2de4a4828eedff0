#include "core/tag_fields.h"

namespace velmori {
namespace {

int16_t CodeOf(const db::Recordset& tag, const char* field) {
  const db::Value v = tag.Field(field);
  if (v.IsNull() || (v.IsText() && v.AsText().empty())) return kNoCode;
  return static_cast<int16_t>(v.AsInteger());
}

bool FlagOf(const db::Recordset& tag, const char* field) { return FlagValue(tag.Field(field)); }

}  // namespace

bool FlagValue(const db::Value& v) {
  if (v.IsNull() || (v.IsText() && v.AsText().empty())) return false;
  return v.AsDouble() != 0;
}

int64_t TagIdOf(const db::Recordset& tag) { return tag.Field("TAG_ID").AsInteger(); }
std::string TagNameOf(const db::Recordset& tag) { return tag.Field("TAG").AsText(); }
int16_t TagKindOf(const db::Recordset& tag) { return CodeOf(tag, "P種別"); }
int16_t CollectionKindOf(const db::Recordset& tag) { return CodeOf(tag, "収集種別"); }
int16_t RollupKindOf(const db::Recordset& tag) { return CodeOf(tag, "種別"); }
std::string PatternOf(const db::Recordset& tag) { return tag.Field("有効桁").AsText(); }

SummaryFlags SummaryFlagsOf(const db::Recordset& tag) {
  return SummaryFlags{FlagOf(tag, "TOTAL_FLG"), FlagOf(tag, "AVE_FLG"), FlagOf(tag, "MAX_FLG"),
                      FlagOf(tag, "MIN_FLG")};
}

bool IsCollectedTag(int16_t tag_kind, int16_t collection_kind) {
  return tag_kind != kCalcTag && tag_kind != kExcelResultTag && tag_kind != kOdbcTag &&
         collection_kind != kManualCollection;
}

}  // namespace velmori
