#ifndef VELMORI_CORE_TESTING_LAYOUT_COLUMNS_H_
#define VELMORI_CORE_TESTING_LAYOUT_COLUMNS_H_

#include <string>
#include <vector>

namespace velmori::test {

// The columns of `table` (of either schema) by name, in creation order, as
// the programs know them: how a test reads a whole row by name alike on a
// file and on a server, whose names are folded. Empty for a table the
// layout lacks.
std::vector<std::string> LayoutColumns(const std::string& table);

}  // namespace velmori::test

#endif  // VELMORI_CORE_TESTING_LAYOUT_COLUMNS_H_
