#ifndef VELMORI_PLATFORM_DB_EMPTY_FIELD_H_
#define VELMORI_PLATFORM_DB_EMPTY_FIELD_H_

#include "platform/db/db_value.h"

namespace velmori::db {

// A field left empty: Null, or a text of nothing, as a form stores a box
// that was cleared. A number is never empty, 0 included.
bool IsEmptyField(const Value& v);

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_EMPTY_FIELD_H_
