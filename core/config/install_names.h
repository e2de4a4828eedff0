#ifndef VELMORI_CORE_CONFIG_INSTALL_NAMES_H_
#define VELMORI_CORE_CONFIG_INSTALL_NAMES_H_

// The names of the installation's files and folders beneath the program
// folder, spelt once as the tables and columns are in
// core/databases/schema_names.h. They live here, beneath the databases,
// because the configuration and the error log name them too. A test keeps
// a name as written where the name itself is what it checks.

namespace velmori {

namespace install {

// The configuration file in the program folder.
inline constexpr char kConfigFile[] = "VELMORI.ini";

// The databases' folder, and the two databases in it (the data database
// always beside the master, wherever the master is).
inline constexpr char kDatabaseFolder[] = "LX_DataBase";
inline constexpr char kMasterDatabaseFile[] = "Velmori.mdb";
inline constexpr char kDataDatabaseFile[] = "LXData.mdb";

// The collection engine's day files, the daily error logs, and the report
// layouts with the EXCEL link workbook.
inline constexpr char kRawDataFolder[] = "LX_RawData";
inline constexpr char kLogFolder[] = "LXLOG";
inline constexpr char kFormatFolder[] = "LX_Format";

// Every folder an installation holds beneath the program folder.
inline constexpr const char* kFolders[] = {kDatabaseFolder, kRawDataFolder, kLogFolder,
                                           kFormatFolder};

// The link workbook's work copy is named this and the workbook's name.
inline constexpr char kWorkCopyPrefix[] = "work";

// A drive the settings are exported to holds the master under its own
// name and the configuration file in lower case.
inline constexpr char kDriveConfigFile[] = "velmori.ini";

}  // namespace install

}  // namespace velmori

#endif  // VELMORI_CORE_CONFIG_INSTALL_NAMES_H_
