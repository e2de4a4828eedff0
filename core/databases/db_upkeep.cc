/*
 * Performs database upkeep by handing each request to the db::Place that names the database,
 * together with this program's schema and table names.
 */
#include "core/databases/db_upkeep.h"

#include <memory>
#include <vector>

#include "core/databases/schema.h"
#include "core/databases/server_copy.h"

namespace velmori {

void CompactDataDatabaseAt(const db::Place& data, std::optional<std::chrono::milliseconds> wait) {
  // The period tables and the interval tables are listed together, so one call compacts both.
  std::vector<std::string> tables = DataTableNames();
  for (const std::string& table : IntervalTableNames()) tables.push_back(table);
  data.Compact(kDataSchema, tables, wait);
}

void CopyDatabaseToFile(const db::Place& from, const std::string& schema, const std::string& to) {
  from.CopyTo({{schema, to}}, WriteSchemaFile);
}

void CopyDataAndMasterToFiles(const db::Place& data, const db::Place& master,
                              const std::string& data_to, const std::string& master_to) {
  data.CopyWithTo({kDataSchema, data_to}, master, {kMasterSchema, master_to}, WriteSchemaFile);
}

}  // namespace velmori
