/*
 * Turns tag master fields into plain values. Codes and flags treat Null and empty text as absent
 * (kNoCode, false), so a blank master cell is never converted. TagColumns resolves the indexes of
 * TAG_ID, TAG, P種別, 収集種別 and 種別 once, for loops over many tags. The free functions look each field
 * up by name on every call.
 */
#include "core/tag_fields.h"

namespace velmori {
namespace {

int16_t CodeValue(const db::Value& v) {
  // The empty-text test comes before AsInteger, so a blank code cell yields kNoCode; any other
  // value is narrowed to 16 bits.
  if (v.IsNull() || (v.IsText() && v.TextView().empty())) return kNoCode;
  return static_cast<int16_t>(v.AsInteger());
}

int16_t CodeOf(const db::Recordset& tag, const char* field) { return CodeValue(tag.Field(field)); }

}  // namespace

bool FlagValue(const db::Value& v) {
  if (v.IsNull() || (v.IsText() && v.TextView().empty())) return false;
  // Any nonzero number sets the flag, e.g. 1, -1 or 0.5; only 0 clears it.
  return v.AsDouble() != 0;
}

// Indexes come from this recordset, so the accessors must be given it or one of the same field
// layout.
TagColumns::TagColumns(const db::Recordset& tags)
    : id_(tags.FieldIndex("TAG_ID")),
      name_(tags.FieldIndex("TAG")),
      kind_(tags.FieldIndex("P種別")),
      collection_(tags.FieldIndex("収集種別")),
      rollup_(tags.FieldIndex("種別")) {}

int64_t TagColumns::Id(const db::Recordset& tag) const { return tag.Field(id_).AsInteger(); }
std::string TagColumns::Name(const db::Recordset& tag) const { return tag.Field(name_).AsText(); }
int16_t TagColumns::Kind(const db::Recordset& tag) const { return CodeValue(tag.Field(kind_)); }
int16_t TagColumns::Collection(const db::Recordset& tag) const {
  return CodeValue(tag.Field(collection_));
}
int16_t TagColumns::Rollup(const db::Recordset& tag) const { return CodeValue(tag.Field(rollup_)); }

int64_t TagIdOf(const db::Recordset& tag) { return tag.Field("TAG_ID").AsInteger(); }
std::string TagNameOf(const db::Recordset& tag) { return tag.Field("TAG").AsText(); }
int16_t TagKindOf(const db::Recordset& tag) { return CodeOf(tag, "P種別"); }
int16_t CollectionKindOf(const db::Recordset& tag) { return CodeOf(tag, "収集種別"); }
std::string PatternOf(const db::Recordset& tag) { return tag.Field("有効桁").AsText(); }

bool IsCollectedTag(int16_t tag_kind, int16_t collection_kind) {
  // Any one of the three tag kinds, or manual collection, rules a tag out.
  return tag_kind != kCalcTag && tag_kind != kExcelResultTag && tag_kind != kOdbcTag &&
         collection_kind != kManualCollection;
}

}  // namespace velmori
