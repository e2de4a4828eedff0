/*
 * Gathers a table's column names from the master and data schema layouts, in layout order.
 */
#include "core/testing/layout_columns.h"

#include "core/databases/schema.h"

namespace velmori::test {

std::vector<std::string> LayoutColumns(const std::string& table) {
  std::vector<std::string> columns;
  for (const char* schema : {kMasterSchema, kDataSchema}) {
    for (const TableLayout& layout : SchemaTables(schema)) {
      // A name found in both schemas would get both field lists appended.
      if (layout.name != table) continue;
      for (const db::FieldDef& field : layout.fields) columns.push_back(field.name);
    }
  }
  return columns;
}

}  // namespace velmori::test
