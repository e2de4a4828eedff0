#ifndef VELMORI_CORE_TAG_FIELDS_H_
#define VELMORI_CORE_TAG_FIELDS_H_

// The fields of the tag master row on which tag_cursor stands, read the way
// every pass reads them.

#include <cstdint>
#include <string>

#include "core/row_summary.h"
#include "platform/db.h"

namespace velmori {

// The kinds of tag: the codes M_TAG holds in P種別. The fields are read as
// int16_t (a Null is kNoCode), so a kind compares with a read code as it is.
enum TagKind : int16_t {
  kNormalTag = 0,
  kPulseTag = 1,
  kPowerFactorLead = 2,
  kPowerFactorLag = 3,
  kPowerFactorAbsolute = 4,
  kCalcTag = 5,
  kRunTimeTag = 6,
  kExcelResultTag = 7,
  kOdbcTag = 8,
  kHourBeforeTag = 9,
};
// 収集種別 of a manual-input tag, which has no raw record.
constexpr int16_t kManualCollection = 5;
// Stands for a Null code: it equals no kind.
constexpr int16_t kNoCode = -1;

int64_t TagIdOf(const db::Recordset& tag);
std::string TagNameOf(const db::Recordset& tag);
int16_t TagKindOf(const db::Recordset& tag);         // P種別
int16_t CollectionKindOf(const db::Recordset& tag);  // 収集種別
int16_t RollupKindOf(const db::Recordset& tag);      // 種別
std::string PatternOf(const db::Recordset& tag);     // 有効桁
SummaryFlags SummaryFlagsOf(const db::Recordset& tag);

// A tag with a record in the raw data file.
bool IsCollectedTag(int16_t tag_kind, int16_t collection_kind);

}  // namespace velmori

#endif  // VELMORI_CORE_TAG_FIELDS_H_
