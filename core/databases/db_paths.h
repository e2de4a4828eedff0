#ifndef VELMORI_CORE_DATABASES_DB_PATHS_H_
#define VELMORI_CORE_DATABASES_DB_PATHS_H_

// Where the installation's databases lie (db::Place opens them). A place
// is a file path, or a database server's URI whose database holds the
// master and the data database as two schemas. The Form* functions are
// pure so the rules test without an installation; the others read the
// configuration.

#include <filesystem>
#include <memory>
#include <string>

#include "core/databases/schema.h"  // kMasterSchema, kDataSchema
#include "platform/db/db.h"
#include "platform/db/db_place.h"

namespace velmori {

// [DB] Name when it is not empty (beneath the program folder when it is not
// absolute; a server URI, or a connection text, as it stands), else
// LX_DataBase/Velmori.mdb beneath the program folder. A client names the
// server's file here.
std::string FormMasterDbPath(const std::string& db_name,
                             const std::filesystem::path& program_folder);
// LXData.mdb in the folder of the master database, whatever the master file
// is called, so a client also uses the server's data database. A server
// URI holds both: it is its own data database's place (a connection text
// too, which is refused when opened).
std::string FormDataDbPath(const std::string& master_db_path);

std::string MasterDbPath();
// The master database of the installation in `program_folder`, as its
// programs find it: for tools that work on an installation from outside.
std::string MasterDbPathOf(const std::filesystem::path& program_folder);
std::string DataDbPath();
// [BackUpDB] Name, beneath the program folder when it is not absolute (a
// server URI, or a connection text, as it stands); "" when it is not set.
// Only used when [BackUpDB] Flg is 1.
std::string BackupDbPath();

// The installation's master database and the data database beside it,
// where [DB] Name says: read once, when a program starts its work.
struct DatabasePlaces {
  db::Place master;
  db::Place data;
};
DatabasePlaces ReadDatabasePlaces();

// The installation's master database, where [DB] Name says.
std::unique_ptr<db::Database> OpenMasterDatabase(db::Access access = db::Access::kReadWrite);

}  // namespace velmori

#endif  // VELMORI_CORE_DATABASES_DB_PATHS_H_
