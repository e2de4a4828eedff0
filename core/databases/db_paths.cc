#include "core/databases/db_paths.h"

#include "core/config/config.h"
#include "core/config/install_names.h"
#include "platform/db/db_place.h"
#include "platform/process/program_folder.h"
#include "platform/profile/profile.h"

namespace velmori {

namespace {}  // namespace

std::string FormMasterDbPath(const std::string& db_name,
                             const std::filesystem::path& program_folder) {
  if (db_name.empty())
    return (program_folder / install::kDatabaseFolder / install::kMasterDatabaseFile).string();
  return db::Place(db_name).Beneath(program_folder).name();
}

std::string FormDataDbPath(const std::string& master_db_path) {
  return db::Place(master_db_path).Beside(install::kDataDatabaseFile).name();
}

std::string MasterDbPath() {
  return FormMasterDbPath(ReadConfigValue(keys::kDbName), ProgramFolder());
}

std::string MasterDbPathOf(const std::filesystem::path& program_folder) {
  const std::string name = ProfileGetString(
      (program_folder / install::kConfigFile).string(), keys::kDbName.section, keys::kDbName.key,
      "", ConfigValueBytes(keys::kDbName.section, keys::kDbName.key) + 1);
  return FormMasterDbPath(name, program_folder);
}

std::string DataDbPath() { return FormDataDbPath(MasterDbPath()); }

std::string BackupDbPath() {
  return db::Place(ReadConfigValue(keys::kBackUpDbName)).Beneath(ProgramFolder()).name();
}

DatabasePlaces ReadDatabasePlaces() {
  const db::Place master(MasterDbPath());
  return {master, master.Beside(install::kDataDatabaseFile)};
}

std::unique_ptr<db::Database> OpenMasterDatabase(db::Access access) {
  return db::Place(MasterDbPath()).Open(kMasterSchema, access);
}

}  // namespace velmori
