#ifndef VELMORI_CORE_TAGS_TAG_FIELDS_H_
#define VELMORI_CORE_TAGS_TAG_FIELDS_H_

// The fields of the tag master row on which tag_cursor stands, read the way
// every pass reads them.

#include <cstdint>
#include <string>

#include "core/tags/tag_codes.h"
#include "platform/db/db.h"

namespace velmori {

int64_t TagIdOf(const db::Recordset& tag);
std::string TagNameOf(const db::Recordset& tag);
int16_t TagKindOf(const db::Recordset& tag);          // P種別
int16_t CollectionKindOf(const db::Recordset& tag);   // 収集種別
std::string PatternOf(const db::Recordset& tag);      // 有効桁
double UpperLimitOf(const db::Recordset& tag);        // 最大値
double LowerLimitOf(const db::Recordset& tag);        // 最小値
double PulseMaxOf(const db::Recordset& tag);          // パルスMAX
double ConversionFactorOf(const db::Recordset& tag);  // 換算係数

// A summary flag's value: set when it is a number other than 0.
bool FlagValue(const db::Value& v);

// The same fields found by number in one set of the tag master's rows, for
// a pass that reads them for every tag: each name is looked up once.
class TagColumns {
 public:
  explicit TagColumns(const db::Recordset& tags);

  int64_t Id(const db::Recordset& tag) const;
  std::string Name(const db::Recordset& tag) const;
  int16_t Kind(const db::Recordset& tag) const;
  int16_t Collection(const db::Recordset& tag) const;
  int16_t Rollup(const db::Recordset& tag) const;
  int IdField() const { return id_; }  // for FindFirst

 private:
  int id_, name_, kind_, collection_, rollup_;
};

// A tag with a record in the raw data file.
bool IsCollectedTag(int16_t tag_kind, int16_t collection_kind);

}  // namespace velmori

#endif  // VELMORI_CORE_TAGS_TAG_FIELDS_H_
