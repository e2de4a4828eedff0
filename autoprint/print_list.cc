#include "autoprint/print_list.h"

namespace velmori {

bool PageSelected(db::Database& master, const std::string& print_list, int page) {
  auto rows = master.OpenRecordset("SELECT * FROM " + print_list + " WHERE PAGE = ?",
                                   db::RecordsetType::kSnapshot, {page});
  const bool selected = rows->RecordCount() != 0;
  rows->Close();
  return selected;
}

}  // namespace velmori
