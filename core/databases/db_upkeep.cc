#include "core/databases/db_upkeep.h"

#include <memory>
#include <vector>

#include "core/databases/db_paths.h"
#include "core/databases/schema.h"
#include "core/databases/server_copy.h"
#include "platform/db/db.h"
#include "platform/db/db_file.h"
#include "platform/db/db_uri.h"

namespace velmori {

void CompactDataDatabaseAt(const db::Place& data, int wait_ms) {
  if (!data.OnServer()) {
    // Never taken for a file's name, which a failure would show.
    db::RefusePasswordInName(data.name());
    db::CompactInPlace(data.name(), wait_ms);
    return;
  }
  auto database = OpenDatabaseAt(data, kDataSchema);
  std::vector<std::string> tables;
  for (const auto& names : {DataTableNames(), IntervalTableNames()}) {
    for (const std::string& table : names) {
      if (database->TableExists(table)) tables.push_back(table);
    }
  }
  database->CompactTables(tables, wait_ms);
  database->Close();
}

void CopyDatabaseToFile(const db::Place& from, const std::string& schema, const std::string& to) {
  if (from.OnServer()) {
    CopyServerToFiles(from.name(), {{schema, to}});
    return;
  }
  db::RefusePasswordInName(from.name());
  db::CopyDatabase(from.name(), to);
}

void CopyDataAndMasterToFiles(const db::Place& data, const db::Place& master,
                              const std::string& data_to, const std::string& master_to) {
  // Refused before any file is touched.
  db::RefusePasswordInName(data.name());
  if (data.OnServer()) {
    CopyServerToFiles(data.name(), {{kDataSchema, data_to}, {kMasterSchema, master_to}});
    return;
  }
  CopyDatabaseToFile(data, kDataSchema, data_to);
  CopyDatabaseToFile(master, kMasterSchema, master_to);
}

}  // namespace velmori
