/*
 * Decides whether a field value counts as left empty.
 */
#include "platform/db/db_empty_field.h"

namespace velmori::db {

bool IsEmptyField(const Value& v) { return v.IsNull() || (v.IsText() && v.TextView().empty()); }

}  // namespace velmori::db
