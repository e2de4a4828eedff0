/*
 * Tells whether a print list table holds a row for a page, using one snapshot query bound to the
 * page and closed before returning.
 */
#include "autoprint/print_list.h"

#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"

namespace velmori {

bool PageSelected(db::Database& master, const std::string& print_list, int page) {
  auto rows = master.OpenRecordset(RowsWhereSql(print_list, col::kPage),
                                   db::RecordsetType::kSnapshot, {page});
  const bool selected = rows->RecordCount() != 0;
  rows->Close();
  return selected;
}

}  // namespace velmori
