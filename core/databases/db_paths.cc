#include "core/databases/db_paths.h"

#include "core/config/config.h"
#include "core/config/config_path.h"
#include "core/config/install_names.h"
#include "platform/db/db_place.h"
#include "platform/db/db_uri.h"
#include "platform/profile.h"
#include "platform/program_folder.h"

namespace velmori {

namespace {

// A server's URI, or a connection text that the opening refuses: never a
// path, so that no part of it shows in one.
bool NamesNoFile(const std::string& name) { return !db::Place(name).IsFile(); }

}  // namespace

std::string FormMasterDbPath(const std::string& db_name,
                             const std::filesystem::path& program_folder) {
  if (NamesNoFile(db_name)) return db_name;
  if (!db_name.empty()) return ResolveConfigPath(db_name, program_folder);
  return (program_folder / install::kDatabaseFolder / install::kMasterDatabaseFile).string();
}

std::string FormDataDbPath(const std::string& master_db_path) {
  if (NamesNoFile(master_db_path)) return master_db_path;
  const size_t sep = master_db_path.find_last_of('/');
  const std::string folder = sep == std::string::npos ? "." : master_db_path.substr(0, sep);
  return folder + "/" + install::kDataDatabaseFile;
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
  const std::string name = ReadConfigValue(keys::kBackUpDbName);
  if (NamesNoFile(name)) return name;
  return ResolveConfigPath(name, ProgramFolder());
}

std::unique_ptr<db::Database> OpenDatabaseAt(const db::Place& place, const std::string& schema,
                                             DbAccess access) {
  db::RefusePasswordInName(place.name());
  if (place.OnServer()) return db::Database::OpenServer(place.name(), schema);
  return access == DbAccess::kReadOnly ? db::Database::OpenReadOnly(place.name())
                                       : db::Database::Open(place.name());
}

std::unique_ptr<db::Database> OpenDatabaseAt(const std::string& place, const std::string& schema,
                                             DbAccess access) {
  return OpenDatabaseAt(db::Place(place), schema, access);
}

std::unique_ptr<db::Database> OpenMasterDatabase(DbAccess access) {
  return OpenDatabaseAt(MasterDbPath(), kMasterSchema, access);
}

}  // namespace velmori
