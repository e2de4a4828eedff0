#ifndef VELMORI_CORE_DATABASES_DB_PATHS_H_
#define VELMORI_CORE_DATABASES_DB_PATHS_H_

// Where the installation's databases lie, as places (db::Place opens them
// and answers what differs between a file and a server's database). The
// Form* functions are pure so the rules test without an installation; the
// others read the configuration.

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
db::Place FormMasterDbPlace(const std::string& db_name,
                            const std::filesystem::path& program_folder);
// LXData.mdb in the folder of the master database, whatever the master file
// is called, so a client also uses the server's data database. A server
// URI holds both: it is its own data database's place (a connection text
// too, which is refused when opened).
db::Place FormDataDbPlace(const db::Place& master);

// The installation's master database and the data database beside it.
struct DatabasePlaces {
  db::Place master;
  db::Place data;
};
DatabasePlaces FormDatabasePlaces(const std::string& db_name,
                                  const std::filesystem::path& program_folder);

db::Place MasterDbPlace();
db::Place DataDbPlace();
// [BackUpDB] Name, beneath the program folder when it is not absolute (a
// server URI, or a connection text, as it stands); no name when it is not
// set. Only used when [BackUpDB] Flg is 1.
db::Place BackupDbPlace();
// Where [DB] Name says: read once, when a program starts its work.
DatabasePlaces ReadDatabasePlaces();

// The databases of the installation in `program_folder`, as its programs
// find them: for tools that work on an installation from outside.
db::Place MasterDbPlaceOf(const std::filesystem::path& program_folder);
DatabasePlaces DatabasePlacesOf(const std::filesystem::path& program_folder);

// The installation's master database, where [DB] Name says.
std::unique_ptr<db::Database> OpenMasterDatabase(db::Access access = db::Access::kReadWrite);

}  // namespace velmori

#endif  // VELMORI_CORE_DATABASES_DB_PATHS_H_
