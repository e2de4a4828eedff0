/*
 * Reads tag master fields from the row a recordset stands on. Code fields go through CodeValue,
 * which turns an empty field into kNoCode and narrows the rest to int16_t. The free functions look
 * each field up by name on every call. TagColumns resolves the field indexes once in its
 * constructor and reads by index afterwards, so its indexes belong to the column order of the
 * recordset it was built from.
 */
#include "core/tags/tag_fields.h"

#include "core/databases/schema_names.h"
#include "platform/db/db_empty_field.h"

namespace velmori {
namespace {

int16_t CodeValue(const db::Value& v) {
  // An empty field becomes kNoCode (-1), which equals no TagKind, CollectionKind or RollupKind
  // value.
  if (db::IsEmptyField(v)) return kNoCode;
  return static_cast<int16_t>(v.AsInteger());
}

int16_t CodeOf(const db::Recordset& tag, const char* field) { return CodeValue(tag.Field(field)); }

}  // namespace

bool FlagValue(const db::Value& v) {
  // An empty field reads as false instead of being converted; any other nonzero number, such as
  // 0.5 or -1, reads as true.
  if (db::IsEmptyField(v)) return false;
  return v.AsDouble() != 0;
}

// Each name is looked up here once; Id, Name, Kind, Collection and Rollup then read by these
// indexes.
TagColumns::TagColumns(const db::Recordset& tags)
    : id_(tags.FieldIndex(col::kTagId)),
      name_(tags.FieldIndex(col::kTag)),
      kind_(tags.FieldIndex(col::kTagKind)),
      collection_(tags.FieldIndex(col::kCollectionKind)),
      rollup_(tags.FieldIndex(col::kRollupKind)) {}

int64_t TagColumns::Id(const db::Recordset& tag) const { return tag.Field(id_).AsInteger(); }
std::string TagColumns::Name(const db::Recordset& tag) const { return tag.Field(name_).AsText(); }
int16_t TagColumns::Kind(const db::Recordset& tag) const { return CodeValue(tag.Field(kind_)); }
int16_t TagColumns::Collection(const db::Recordset& tag) const {
  return CodeValue(tag.Field(collection_));
}
int16_t TagColumns::Rollup(const db::Recordset& tag) const { return CodeValue(tag.Field(rollup_)); }

int64_t TagIdOf(const db::Recordset& tag) { return tag.Field(col::kTagId).AsInteger(); }
std::string TagNameOf(const db::Recordset& tag) { return tag.Field(col::kTag).AsText(); }
int16_t TagKindOf(const db::Recordset& tag) { return CodeOf(tag, col::kTagKind); }
int16_t CollectionKindOf(const db::Recordset& tag) { return CodeOf(tag, col::kCollectionKind); }
std::string PatternOf(const db::Recordset& tag) { return tag.Field(col::kPattern).AsText(); }
double UpperLimitOf(const db::Recordset& tag) { return tag.Field(col::kUpperLimit).AsDouble(); }
double LowerLimitOf(const db::Recordset& tag) { return tag.Field(col::kLowerLimit).AsDouble(); }
double PulseMaxOf(const db::Recordset& tag) { return tag.Field(col::kPulseMax).AsDouble(); }
double ConversionFactorOf(const db::Recordset& tag) {
  return tag.Field(col::kConversionFactor).AsDouble();
}

// Calculated, Excel-result and ODBC tags, and manually collected tags, have no raw record. Every
// other code counts as collected, including kNoCode in either argument.
bool IsCollectedTag(int16_t tag_kind, int16_t collection_kind) {
  return tag_kind != kCalcTag && tag_kind != kExcelResultTag && tag_kind != kOdbcTag &&
         collection_kind != kManualCollection;
}

}  // namespace velmori
