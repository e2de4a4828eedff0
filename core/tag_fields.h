#ifndef VELMORI_CORE_TAG_FIELDS_H_
#define VELMORI_CORE_TAG_FIELDS_H_

// The fields of the tag master row on which tag_cursor stands, read the way
// every pass reads them.

#include <cstdint>
#include <string>

#include "core/row_summary.h"
#include "core/tag_codes.h"
#include "platform/db.h"

namespace velmori {

int64_t TagIdOf(const db::Recordset& tag);
std::string TagNameOf(const db::Recordset& tag);
int16_t TagKindOf(const db::Recordset& tag);         // P種別
int16_t CollectionKindOf(const db::Recordset& tag);  // 収集種別
int16_t RollupKindOf(const db::Recordset& tag);      // 種別
std::string PatternOf(const db::Recordset& tag);     // 有効桁
SummaryFlags SummaryFlagsOf(const db::Recordset& tag);

// A summary flag's value: set when it is a number other than 0.
bool FlagValue(const db::Value& v);

// A tag with a record in the raw data file.
bool IsCollectedTag(int16_t tag_kind, int16_t collection_kind);

}  // namespace velmori

#endif  // VELMORI_CORE_TAG_FIELDS_H_
