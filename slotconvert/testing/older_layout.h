#ifndef VELMORI_SLOTCONVERT_TESTING_OLDER_LAYOUT_H_
#define VELMORI_SLOTCONVERT_TESTING_OLDER_LAYOUT_H_

// For tests: a data database of the layout that slotconvert converts, with
// a 30-minute table and its work table holding rows and no 5-minute table.

#include <string>

#include "platform/db/db.h"
#include "platform/text/datetime.h"

namespace velmori::test {

// Brings a data database (empty, or as an installation has it) to the
// older layout.
inline void MakeOlderLayout(db::Database& data) {
  for (const char* table : {"D_5DAT", "D_30DAT"}) {
    if (data.TableExists(table)) data.DeleteTable(table);
  }
  for (const char* table : {"D_30DAT", "D_30DATWORK"}) {
    data.CreateTable(table, {{"TAG_ID", "INTEGER"}, {"DATE", "DATETIME"}, {"DATA", "REAL"}});
    data.CreateIndex(table, "D_30DAT", {"DATE", "TAG_ID"}, true, true);
    for (int tag = 1; tag <= 3; ++tag) {
      data.Execute(std::string("INSERT INTO ") + table + " (TAG_ID, DATE, DATA) VALUES (?, ?, ?)",
                   {tag, MakeDateTime(2003, 4, 1, 10, 30), 1.5 * tag});
    }
  }
}

}  // namespace velmori::test

#endif  // VELMORI_SLOTCONVERT_TESTING_OLDER_LAYOUT_H_
