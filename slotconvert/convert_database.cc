#include "slotconvert/convert_database.h"

#include <memory>

#include "core/databases/db_paths.h"
#include "core/databases/schema.h"
#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_file.h"
#include "platform/db/db_place.h"
#include "platform/db/db_uri.h"

namespace velmori {
namespace {

constexpr char kSource[] = "slotconvert";

void Step(const ConvertStepHook& after_step, std::string_view step) {
  if (after_step) after_step(step);
}

// The older layout, looked at inside the transaction so that no other
// program changes it between the look and the changes.
void CheckOlderLayout(db::Database& db) {
  if (db.TableExists(tbl::kFiveMinutes)) {
    throw Failure(err::kDbGeneric, kSource,
                  "table D_5DAT already exists in " + db.path() +
                      ": the database was converted before; nothing was changed");
  }
  for (const char* table : {tbl::kThirtyMinutes, "D_30DATWORK"}) {
    if (!db.TableExists(table)) {
      throw Failure(err::kDbTableNotFound, kSource,
                    std::string("no table ") + table + " in " + db.path() +
                        ": not a data database of the older layout; nothing was changed");
    }
  }
}

}  // namespace

void ConvertDataDatabase(const std::string& path, const ConvertStepHook& after_step) {
  std::unique_ptr<db::Database> db = db::Database::Open(path);
  // A database with damaged pages is no database to say "converted" of:
  // the runs that write it next would fail on it. Checked before the
  // write lock is taken, which the check of a large file would hold for
  // seconds while the hourly run waits.
  db::CheckIntegrity(*db);
  {
    db::Transaction transaction(*db);
    CheckOlderLayout(*db);
    CreateIntervalTable(*db, tbl::kFiveMinutes);
    Step(after_step, "D_5DAT created");
    db->DeleteTable(tbl::kThirtyMinutes);
    Step(after_step, "D_30DAT deleted");
    db->DeleteTable("D_30DATWORK");
    Step(after_step, "D_30DATWORK deleted");
    CreateIntervalTable(*db, tbl::kThirtyMinutes);
    Step(after_step, "D_30DAT created");
    transaction.Commit();
  }
  db->Close();
}

void CheckServerDataDatabase(const std::string& uri) {
  std::unique_ptr<db::Database> db = db::Place(uri).Open(kDataSchema);
  std::string missing;
  for (const std::string& table : IntervalTableNames()) {
    if (!db->TableExists(table)) missing += " " + table;
  }
  db->Close();
  if (!missing.empty()) {
    throw Failure(err::kDbTableNotFound, kSource,
                  "no table" + missing + " in the schema " + kDataSchema + " of " +
                      db::ShownUri(uri) + ": not a data database the programs made");
  }
}

}  // namespace velmori
