#ifndef VELMORI_AUTOPRINT_PRINT_PRINT_LIST_H_
#define VELMORI_AUTOPRINT_PRINT_PRINT_LIST_H_

#include <string>

#include "platform/db/db.h"

namespace velmori {

// Whether the print list (日報出力ページ, 月報出力ページ, 年報出力ページ)
// holds a row for the page: only such pages are printed and exported.
bool PageSelected(db::Database& master, const std::string& print_list, int page);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_PRINT_PRINT_LIST_H_
