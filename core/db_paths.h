#ifndef VELMORI_CORE_DB_PATHS_H_
#define VELMORI_CORE_DB_PATHS_H_

// Where the installation's databases lie. The Form* functions are pure so
// the rules test without an installation; the others read the
// configuration.

#include <filesystem>
#include <string>

namespace velmori {

// [DB] Name when it is not empty (beneath the program folder when it is not
// absolute), else LX_DataBase/Velmori.mdb beneath the program folder. A
// client names the server's file here.
std::string FormMasterDbPath(const std::string& db_name,
                             const std::filesystem::path& program_folder);
// LXData.mdb in the folder of the master database, whatever the master file
// is called, so a client also uses the server's data database.
std::string FormDataDbPath(const std::string& master_db_path);

std::string MasterDbPath();
// The master database of the installation in `program_folder`, as its
// programs find it: for tools that work on an installation from outside.
std::string MasterDbPathOf(const std::filesystem::path& program_folder);
std::string DataDbPath();
// [BackUpDB] Name, beneath the program folder when it is not absolute; ""
// when it is not set. Only used when [BackUpDB] Flg is 1.
std::string BackupDbPath();

}  // namespace velmori

#endif  // VELMORI_CORE_DB_PATHS_H_
