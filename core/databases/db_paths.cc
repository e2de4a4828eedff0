#include "core/databases/db_paths.h"

#include "core/config/config.h"
#include "core/config/install_names.h"
#include "platform/db/db_place.h"
#include "platform/process/program_folder.h"
#include "platform/profile/profile.h"

namespace velmori {

namespace {

// [DB] Name as the configuration in `program_folder` holds it.
std::string DbNameOf(const std::filesystem::path& program_folder) {
  return ProfileGetString((program_folder / install::kConfigFile).string(), keys::kDbName.section,
                          keys::kDbName.key, "",
                          ConfigValueBytes(keys::kDbName.section, keys::kDbName.key) + 1);
}

// `name` made whole beneath `folder` (db::Place::Beneath), then told again
// by the whole name, as the programs have always told it: a blank and an
// '=' in the folder's name can make a relative file's name read as a
// connection text, which is then refused.
db::Place PlaceBeneath(const std::string& name, const std::filesystem::path& folder) {
  return db::Place(db::Place(name).Beneath(folder).name());
}

}  // namespace

db::Place FormMasterDbPlace(const std::string& db_name,
                            const std::filesystem::path& program_folder) {
  if (db_name.empty()) {
    return db::Place(
        (program_folder / install::kDatabaseFolder / install::kMasterDatabaseFile).string());
  }
  return PlaceBeneath(db_name, program_folder);
}

db::Place FormDataDbPlace(const db::Place& master) {
  return master.Beside(install::kDataDatabaseFile);
}

DatabasePlaces FormDatabasePlaces(const std::string& db_name,
                                  const std::filesystem::path& program_folder) {
  const db::Place master = FormMasterDbPlace(db_name, program_folder);
  return {master, FormDataDbPlace(master)};
}

db::Place MasterDbPlace() {
  return FormMasterDbPlace(ReadConfigValue(keys::kDbName), ProgramFolder());
}

db::Place DataDbPlace() { return FormDataDbPlace(MasterDbPlace()); }

db::Place BackupDbPlace() {
  return PlaceBeneath(ReadConfigValue(keys::kBackUpDbName), ProgramFolder());
}

DatabasePlaces ReadDatabasePlaces() {
  return FormDatabasePlaces(ReadConfigValue(keys::kDbName), ProgramFolder());
}

db::Place MasterDbPlaceOf(const std::filesystem::path& program_folder) {
  return FormMasterDbPlace(DbNameOf(program_folder), program_folder);
}

DatabasePlaces DatabasePlacesOf(const std::filesystem::path& program_folder) {
  return FormDatabasePlaces(DbNameOf(program_folder), program_folder);
}

std::unique_ptr<db::Database> OpenMasterDatabase(db::Access access) {
  return MasterDbPlace().Open(kMasterSchema, access);
}

}  // namespace velmori
