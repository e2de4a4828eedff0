// mkinstall FOLDER: makes an empty installation in FOLDER: the programs of
// this build, the data folders, the report layouts, an empty master
// database (with the rows every master holds) and data database, and a
// configuration file whose keys hold working values, so every batch
// program runs on it at once.
// A folder that already holds an installation is refused untouched.
//
// mkinstall --database URI FOLDER puts the two databases on a PostgreSQL
// server instead: the schemas "master" and "data" of the empty database the
// URI names, and [DB] Name is the URI. With --from OLD the rows of the
// SQLite installation OLD and its configuration move there; the server's
// part is one transaction, kept only when every table holds as many rows
// as the source's. OLD's files may come from anyone: a file with a table or
// a column the installation's layout does not have, without one, or with a
// value the server's column cannot hold, changes nothing. FOLDER takes
// OLD's link workbook, its work copy and the engine's programs too; its
// LX_RawData is a link to OLD's, which the collection engine goes on
// writing.
//
// mkinstall --client URI FOLDER makes a client PC's installation on the
// databases a server installation keeps at URI: [SERVER] FLG 1, [DB] Name
// the URI, no database of its own. It creates nothing on the server, and
// refuses a database that does not hold the installation's schemas. With
// --raw-data DIR its LX_RawData is a link to DIR, the server's raw data
// folder as this PC reaches it; with --workbook FILE its LX_Format holds a
// copy of FILE, the server's EXCEL link workbook, which [EXCEL] FileName
// names; with --settings FILE (the server's VELMORI.ini) it reports as the
// server does: the keys that decide what autoprint makes come from there.

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/config/config_keys.h"
#include "core/config/config_value_check.h"
#include "core/config/install_names.h"
#include "core/databases/db_paths.h"
#include "core/databases/schema.h"
#include "core/databases/server_copy.h"
#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_place.h"
#include "platform/db/db_uri.h"
#include "platform/db/sql_translate.h"
#include "platform/files/fd.h"
#include "platform/files/file_failure.h"
#include "platform/files/file_modes.h"
#include "platform/files/owner_only.h"
#include "platform/process/program_folder.h"
#include "platform/profile/profile.h"
#include "tools/mkinstall/installation_files.h"
#include "tools/mkinstall/made_list.h"
#include "tools/tool_main.h"

namespace fs = std::filesystem;

namespace velmori {
namespace {

struct Setting {
  std::string_view section;
  std::string_view key;
  std::string value;
};

// Every key the catalogue gives a first value, with that value. The batch
// programs fail on a missing or empty numeric key, and the settings dialogs
// take a missing flag for "on", so every number and flag is written.
// Printing and CSV export start off; the engineer turns them on in the
// settings.
std::vector<Setting> InitialSettings(const fs::path& folder) {
  std::vector<Setting> settings;
  for (const ConfigKey* k : ConfigKeys()) {
    if (k->initial == nullptr) continue;
    std::string value = k->initial_in_folder ? (folder / k->initial).string() : k->initial;
    settings.push_back({k->section, k->key, std::move(value)});
  }
  return settings;
}

bool IsProgram(const fs::directory_entry& entry) {
  if (!entry.is_regular_file()) return false;
  const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  return (entry.status().permissions() & exec) != fs::perms::none;
}

// A file of that name in the folder is refused, not written over: where
// others could write, it might be a link to anywhere.
void CopyPrograms(const fs::path& from, const fs::path& to, MadeList& made) {
  if (fs::equivalent(from, to)) return;  // the programs are already there
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    if (!IsProgram(entry)) continue;
    CopyIntoInstallation(entry.path(), to / entry.path().filename(), made);
  }
}

// The report layouts lie in LX_Format beside the programs; an installation
// without them could not print, so their absence is a failure.
void CopyLayouts(const fs::path& from, const fs::path& to, MadeList& made) {
  if (fs::equivalent(from, to)) return;
  const fs::path source = from / install::kFormatFolder;
  int copied = 0;
  if (fs::is_directory(source)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".fed") continue;
      CopyIntoInstallation(entry.path(), to / install::kFormatFolder / entry.path().filename(),
                           made);
      ++copied;
    }
  }
  if (copied == 0) {
    throw Failure(err::kFileNotFound, "mkinstall",
                  "no report layouts (*.fed) in " + source.string());
  }
}

// The account `uid` by its name, and its number beside it.
std::string AccountText(uid_t uid) {
  const passwd* account = ::getpwuid(uid);
  const std::string number = "uid " + std::to_string(uid);
  return account != nullptr ? std::string(account->pw_name) + " (" + number + ")" : number;
}

// Why the account running mkinstall may not make an installation in the
// folder `st` describes, or "" when it may: the folder must be its own.
// The superuser would otherwise give another account's folder the
// installation's mode and leave it to that account, who could then
// replace the programs the schedule runs.
std::string ForeignFolderRefusal(const fs::path& folder, const struct stat& st) {
  if (st.st_uid == ::geteuid()) return "";
  return folder.string() + " belongs to " + AccountText(st.st_uid) + ", not to " +
         AccountText(::geteuid()) +
         ", who runs mkinstall: an installation is made only in a folder of its own account";
}

// Gives the installation folder, which is ours (RefuseTakenFolder), its
// mode; looked at again through the descriptor the mode is set through,
// so that a folder put in its place meanwhile is refused.
void GiveFolderMode(const fs::path& folder, mode_t mode) {
  const Fd fd = Fd::Open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  struct stat st;
  int e = fd.valid() ? (::fstat(fd.get(), &st) == 0 ? 0 : errno) : errno;
  if (e == 0) {
    if (const std::string refusal = ForeignFolderRefusal(folder, st); !refusal.empty()) {
      throw Failure(err::kPermissionDenied, "mkinstall", refusal);
    }
    e = SetMode(fd.get(), mode);
  }
  if (e != 0) throw FileFailure("mkinstall", "cannot give its mode to", folder.string(), e);
}

void MakeMasterDatabase(const fs::path& path, MadeList& made) {
  auto db = db::Database::Create(path.string());
  made.Database(path);
  CreateMasterSchema(*db);
  InstallMasterDefaults(*db);
  db->Close();
  Say("made master database", path);
}

void MakeDataDatabase(const fs::path& path, MadeList& made) {
  auto db = db::Database::Create(path.string());
  made.Database(path);
  CreateDataSchema(*db);
  CreateIntervalTables(*db);
  db->Close();
  Say("made data database", path);
}

// What a client takes from the server's configuration `server_ini`: every
// key autoprint reads, so that its sheets and files hold what the server's
// do (business periods, printing, CSV export, the 5-minute data), but its
// output places: the CSV folder stays the client's own, and a printer that
// is a folder becomes a folder of that name beneath the client's
// installation, made here.
std::vector<Setting> ReportSettingsOf(const fs::path& server_ini, const fs::path& folder,
                                      MadeList& made) {
  std::vector<Setting> settings;
  for (const ConfigKey* k : ConfigKeys()) {
    if (k->read_by.find("autoprint") == std::string_view::npos || k->initial_in_folder) continue;
    // A key the server's file lacks keeps the client's first value.
    constexpr char kMissing[] = "\x01";
    std::string value = ProfileGetString(server_ini.string(), k->section, k->key, kMissing);
    if (value == kMissing) continue;
    if (k == &keys::kPrinterDrv && value.find('/') != std::string::npos &&
        fs::path(value).is_absolute()) {
      fs::path printer = fs::path(value).lexically_normal();
      if (printer.filename().empty()) printer = printer.parent_path();
      const fs::path own = folder / printer.filename();
      if (!fs::exists(own)) MakeFolder(own, made);
      value = own.string() + "/";
    }
    settings.push_back({k->section, k->key, std::move(value)});
  }
  return settings;
}

// Writes the settings, or a copy of an existing installation's
// configuration (`copied_from`), with `changed` written over them.
void WriteSettings(const fs::path& ini, const fs::path& folder, MadeList& made,
                   const std::vector<Setting>& changed = {}, const fs::path& copied_from = {}) {
  std::string copy;
  if (!copied_from.empty()) {
    std::ifstream in(copied_from, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in) throw FileFailure("mkinstall", "cannot read", copied_from.string(), errno);
    copy = ss.str();
  }
  // The file holds the outside viewer's password: its owner's only from
  // its first byte on. Rewrites of the profile keep the mode they find.
  Fd fd = Fd::Open(ini, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, kOwnFileMode);
  if (!fd.valid()) throw FileFailure("mkinstall", "cannot make", ini.string(), errno);
  made.File(ini);
  int e = SetMode(fd.get(), kOwnFileMode);
  for (size_t done = 0; e == 0 && done < copy.size();) {
    const ssize_t n = write(fd.get(), copy.data() + done, copy.size() - done);
    if (n < 0 && errno != EINTR) e = errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  if (e == 0) e = fd.Close();
  if (e != 0) throw FileFailure("mkinstall", "cannot write", ini.string(), e);
  // The writers' lock file the profile leaves beside it goes with it.
  made.File(ini.parent_path() / ("." + ini.filename().string() + ".lock"));
  std::vector<Setting> settings;
  if (copied_from.empty()) settings = InitialSettings(folder);
  settings.insert(settings.end(), changed.begin(), changed.end());
  for (const Setting& s : settings) {
    if (!ProfileWriteString(ini.string(), s.section, s.key, s.value)) {
      throw Failure(err::kPathFileAccess, "mkinstall",
                    "cannot write [" + std::string(s.section) + "] " + std::string(s.key) + " to " +
                        ini.string());
    }
  }
  Say("wrote", ini);
}

struct ServerPlan {
  std::string uri;
  fs::path from;  // the SQLite installation whose rows move; empty for none
  // A client PC: the server's databases are there already.
  bool client = false;
  // LX_RawData points here: the server's raw folder as a client reaches it,
  // or the folder the moved installation's engine writes. Empty for a
  // folder of its own.
  fs::path raw_data;
  fs::path workbook;  // the link workbook a client gets; empty for none
  fs::path settings;  // the server's VELMORI.ini a client reports by; empty for none
};

int64_t RowCount(db::Database& db, const std::string& table) {
  auto set = db.OpenRecordset("SELECT COUNT(*) AS [n] FROM " + db::QuoteName(table),
                              db::RecordsetType::kSnapshot);
  const int64_t n = set->Field(0).AsInteger();
  set->Close();
  return n;
}

// Copies the file's rows into the schema in use (the
// file's: `schema`), then holds every table's row count against the
// file's. Only the layout's tables and columns move, under its names: a
// file that holds anything else is refused before a row is copied.
void CopyDatabase(db::Database& file, db::Database& server, const std::string& schema) {
  const std::vector<TableLayout> tables = FileTablesToCopy(file, schema, "mkinstall");
  for (const TableLayout& table : tables) {
    std::printf("mkinstall: copying %s of %s\n", table.name.c_str(), file.path().c_str());
    std::fflush(stdout);
    const int64_t n = CopyTableRows(file, server, table, "mkinstall");
    std::printf("mkinstall: copied %lld rows of %s\n", static_cast<long long>(n),
                table.name.c_str());
    std::fflush(stdout);
  }
  CarryAutonumbersToServer(file, server, tables, "mkinstall");
  // The file's stored queries stay behind: a query's text is SQL that the
  // programs run, and the server's schema already holds the layout's own.
  for (const TableLayout& table : tables) {
    const int64_t want = RowCount(file, table.name);
    const int64_t got = RowCount(server, table.name);
    if (want != got) {
      throw Failure(err::kDbGeneric, "mkinstall",
                    table.name + " holds " + std::to_string(got) + " rows on the server, " +
                        std::to_string(want) + " in " + file.path());
    }
  }
}

// Both databases on the server, in one transaction: with the rows every
// master holds, or with the rows of the installation being moved.
void MakeServerDatabases(const ServerPlan& plan, const fs::path& old_master,
                         const fs::path& old_data) {
  auto server = db::Database::OpenServerDatabase(plan.uri);
  db::Transaction transaction(*server);
  CreateServerSchemas(*server);
  if (plan.from.empty()) {
    InstallMasterDefaults(*server);
  } else {
    auto master = db::Database::OpenReadOnly(old_master.string());
    CopyDatabase(*master, *server, kMasterSchema);
    master->Close();
    server->UseSchema(kDataSchema);
    auto data = db::Database::OpenReadOnly(old_data.string());
    CopyDatabase(*data, *server, kDataSchema);
    data->Close();
  }
  transaction.Commit();
  server->Close();
  std::printf("mkinstall: made schemas %s and %s in %s\n", kMasterSchema, kDataSchema,
              db::ShownUri(plan.uri).c_str());
}

// Why the server database cannot take the installation, or "" when it
// can: its databases may go only into a database that holds nothing yet.
std::string ServerRefusal(const ServerPlan& plan) {
  auto server = db::Database::OpenServerDatabase(plan.uri);
  std::string found;
  for (const std::string& item : server->ServerContents()) {
    if (item == kMasterSchema || item == kDataSchema || item.find('.') != std::string::npos)
      found += "\n  " + item;
  }
  server->Close();
  if (found.empty()) return "";
  return "the database " + db::ShownUri(plan.uri) +
         " is not empty; nothing was changed. Found:" + found;
}

// Why a client cannot work on the server database, or "" when it can: it
// must hold both schemas with every table, as mkinstall --database left
// them, and the URI's role must be allowed to read and write every one.
// The client makes none of them.
std::string ClientRefusal(const ServerPlan& plan) {
  auto server = db::Database::OpenServerDatabase(plan.uri);
  const std::vector<std::string> contents = server->ServerContents();
  std::string missing;
  std::string lacking;
  const std::pair<const char*, std::vector<std::string>> schemas[] = {
      {kMasterSchema, MasterTableNames()}, {kDataSchema, DataTableNames()}};
  for (auto [schema, tables] : schemas) {
    if (std::find(contents.begin(), contents.end(), schema) == contents.end()) {
      missing += std::string("\n  schema ") + schema;
      continue;
    }
    server->UseSchema(schema);
    if (schema == std::string(kDataSchema)) {
      for (const std::string& t : IntervalTableNames()) tables.push_back(t);
    }
    // The client's programs read and write them all: a role that may not
    // would fail every run of them instead. One that may not use the
    // schema sees none of its tables.
    const std::vector<std::string> lacks = server->LackingRights(tables);
    for (const std::string& lack : lacks) {
      lacking += "\n  " + (lack.starts_with("schema ") ? lack : std::string(schema) + "." + lack);
    }
    if (!lacks.empty() && lacks.front().starts_with("schema ")) continue;
    for (const std::string& t : tables) {
      if (!server->TableExists(t)) missing += "\n  " + std::string(schema) + "." + t;
    }
  }
  server->Close();
  if (!missing.empty()) {
    return "the database " + db::ShownUri(plan.uri) +
           " holds no installation's databases: make them there with mkinstall --database on "
           "the server first; nothing was changed. Missing:" +
           missing;
  }
  if (lacking.empty()) return "";
  return "the role of " + db::ShownUri(plan.uri) +
         " may not do on the installation's tables what the programs do: grant it what is "
         "lacking on the server (see the administrator's guide); nothing was changed. Lacking:" +
         lacking;
}

// Where an installation's own files lie in its folder.
struct InstallPaths {
  explicit InstallPaths(const fs::path& requested)
      : folder(fs::absolute(requested).lexically_normal()),
        ini(folder / install::kConfigFile),
        master(folder / install::kDatabaseFolder / install::kMasterDatabaseFile),
        data(folder / install::kDatabaseFolder / install::kDataDatabaseFile) {}
  fs::path folder, ini, master, data;
};

// The old installation's databases whose rows move onto the server.
struct OldDatabases {
  fs::path master, data;
};

// 0 when the folder may take an installation: it is none yet or an empty
// folder of the account running mkinstall. The checks ask with error codes: a name the file system
// refuses (too long, a folder we may not read) is told, not thrown past main.
int RefuseTakenFolder(const InstallPaths& paths) {
  std::error_code ec;
  const auto refused = [&](const fs::path& p) {
    std::fprintf(stderr, "mkinstall: cannot look at %s: %s; nothing was changed\n",
                 p.string().c_str(), ec.message().c_str());
    return 1;
  };
  const fs::file_status folder_status = fs::status(paths.folder, ec);
  if (ec && folder_status.type() != fs::file_type::not_found) return refused(paths.folder);
  if (fs::exists(folder_status) && !fs::is_directory(folder_status)) {
    std::fprintf(stderr, "mkinstall: %s exists and is not a folder; nothing was changed\n",
                 paths.folder.string().c_str());
    return 1;
  }
  if (fs::exists(folder_status)) {
    struct stat st;
    if (::stat(paths.folder.c_str(), &st) != 0) {
      ec.assign(errno, std::generic_category());
      return refused(paths.folder);
    }
    if (const std::string refusal = ForeignFolderRefusal(paths.folder, st); !refusal.empty()) {
      std::fprintf(stderr, "mkinstall: %s; nothing was changed\n", refusal.c_str());
      return 1;
    }
  }
  std::vector<fs::path> found;
  for (const fs::path& p : {paths.ini, paths.master, paths.data}) {
    const bool there = fs::exists(p, ec);
    if (ec) return refused(p);
    if (there) found.push_back(p);
  }
  if (found.empty()) return 0;
  std::string list;
  for (const fs::path& p : found) list += "\n  " + p.string();
  std::fprintf(stderr,
               "mkinstall: %s already holds an installation; nothing was changed. Found:%s\n",
               paths.folder.string().c_str(), list.c_str());
  return 1;
}

// Why a client cannot be made as planned, or "" when it can. Its raw
// folder is linked to as --from's is: where no other account can swap it.
std::string ClientPlanRefusal(ServerPlan& plan) {
  if (!plan.raw_data.empty() && !fs::is_directory(plan.raw_data)) {
    return plan.raw_data.string() +
           " is no folder: --raw-data names the server's raw data folder as this PC reaches it";
  }
  if (!plan.raw_data.empty()) {
    plan.raw_data = ResolveFolderOthersCannotMove(plan.raw_data, "mkinstall");
  }
  if (!plan.settings.empty() && !fs::is_regular_file(plan.settings)) {
    return plan.settings.string() + " is no file: --settings names the server's VELMORI.ini";
  }
  if (!plan.workbook.empty() && !fs::is_regular_file(plan.workbook)) {
    return plan.workbook.string() +
           " is no file: --workbook names the server's EXCEL link workbook";
  }
  return ClientRefusal(plan);
}

// Why the installation in --from cannot move onto the server, or "" when
// it can; then `old` names its databases.
std::string MovePlanRefusal(ServerPlan& plan, OldDatabases& old) {
  const fs::path from = fs::absolute(plan.from).lexically_normal();
  if (!fs::is_regular_file(from / install::kConfigFile)) {
    return (from / install::kConfigFile).string() + " is missing: " + from.string() +
           " holds no installation to move";
  }
  const DatabasePlaces old_places = DatabasePlacesOf(from);
  // Nor is an old [DB] Name that could show a password.
  db::RefusePasswordInName(old_places.master.name());
  if (old_places.master.NamedAlikeOnEveryPc()) {
    return from.string() + " keeps its databases on a server already (" +
           old_places.master.Shown() + ")";
  }
  if (std::string fault = LinkWorkbookRefusal(from); !fault.empty()) return fault;
  old.master = old_places.master.name();
  old.data = old_places.data.name();
  for (const fs::path& p : {old.master, old.data}) {
    if (!fs::is_regular_file(p)) return p.string() + " is missing";
  }
  // The engine goes on writing the old raw folder: the new installation
  // reads it there, through a link of its own.
  plan.raw_data = ResolveFolderOthersCannotMove(from / install::kRawDataFolder, "mkinstall");
  return "";
}

// The checks of the server's side, before anything is made: why the plan
// cannot be made, or "" when it can.
std::string ServerPlanRefusal(ServerPlan& plan, OldDatabases& old) {
  const std::string option = plan.client ? "--client" : "--database";
  // Not shown: a key=value string may hold a password.
  if (!db::IsServerUri(plan.uri)) return option + " takes a PostgreSQL URI (postgresql://...)";
  db::RefusePasswordInName(plan.uri);
  db::RefuseClearTextFallback(plan.uri);
  if (const std::string fault = ConfigValueFault(keys::kDbName, plan.uri); !fault.empty()) {
    return option + " names a URI the programs could not read whole: " + fault;
  }
  if (plan.client) return ClientPlanRefusal(plan);
  if (!plan.from.empty()) {
    if (std::string refusal = MovePlanRefusal(plan, old); !refusal.empty()) return refusal;
  }
  return ServerRefusal(plan);
}

// The settings a client's VELMORI.ini takes beyond a new installation's.
std::vector<Setting> ClientSettings(const ServerPlan& plan, const fs::path& folder,
                                    MadeList& made) {
  std::vector<Setting> changed = {{keys::kDbName.section, keys::kDbName.key, plan.uri},
                                  {keys::kServerFlg.section, keys::kServerFlg.key, "1"}};
  if (!plan.workbook.empty()) {
    changed.push_back({keys::kExcelFileName.section, keys::kExcelFileName.key,
                       plan.workbook.filename().string()});
  }
  if (!plan.settings.empty()) {
    for (Setting& s : ReportSettingsOf(plan.settings, folder, made))
      changed.push_back(std::move(s));
  }
  return changed;
}

// Makes the installation, each thing made noted in `made` for an undo.
void MakeInstallation(const InstallPaths& paths, const ServerPlan* server,
                      const OldDatabases& old_dbs, MadeList& made) {
  const fs::path& folder = paths.folder;
  const fs::path old =
      server && !server->from.empty() ? fs::absolute(server->from).lexically_normal() : fs::path();
  MakeFolder(folder, made, kProgramFolderMode);
  // An empty folder given is the program folder from now on too.
  GiveFolderMode(folder, kProgramFolderMode);
  CopyPrograms(ProgramFolder(), folder, made);
  if (!old.empty()) BringEnginePrograms(old, folder, made);
  for (const char* name : install::kFolders) {
    const fs::path sub = folder / name;
    const bool raw = name == std::string_view(install::kRawDataFolder);
    if (raw && server && !server->raw_data.empty()) {
      fs::create_directory_symlink(server->raw_data, sub);
      made.File(sub);
      Say("linked " + sub.string() + " to", server->raw_data);
      continue;
    }
    MakeFolder(sub, made, raw ? kRawFolderMode : kOwnFolderMode);
  }
  CopyLayouts(ProgramFolder(), folder, made);
  if (!old.empty()) CopyLinkWorkbook(old, folder, made);
  if (server && !server->workbook.empty()) CopyWorkbookInto(server->workbook, folder, made);
  if (!server) {
    MakeMasterDatabase(paths.master, made);
    MakeDataDatabase(paths.data, made);
    WriteSettings(paths.ini, folder, made);
    return;
  }
  if (server->client) {
    WriteSettings(paths.ini, folder, made, ClientSettings(*server, folder, made));
    return;
  }
  const fs::path old_ini = old.empty() ? fs::path() : old / install::kConfigFile;
  WriteSettings(paths.ini, folder, made, {{keys::kDbName.section, keys::kDbName.key, server->uri}},
                old_ini);
  // Last: once its transaction is kept, nothing is left to fail.
  MakeServerDatabases(*server, old_dbs.master, old_dbs.data);
}

int Run(const fs::path& requested, std::optional<ServerPlan> server) {
  const InstallPaths paths(requested);
  if (RefuseTakenFolder(paths) != 0) return 1;
  OldDatabases old_dbs;
  if (server) {
    std::string refusal;
    const int checked = RunTool(
        "mkinstall",
        [&] {
          refusal = ServerPlanRefusal(*server, old_dbs);
          return 0;
        },
        FailureWording::kDescriptionNumber);
    if (checked != 0) {
      std::fprintf(stderr, "mkinstall: nothing was changed\n");
      return 1;
    }
    if (!refusal.empty()) {
      std::fprintf(
          stderr, "mkinstall: %s%s\n", refusal.c_str(),
          refusal.find("nothing was changed") == std::string::npos ? "; nothing was changed" : "");
      return 1;
    }
  }
  MadeList made;
  const int status = RunTool(
      "mkinstall: failed",
      [&] {
        MakeInstallation(paths, server ? &*server : nullptr, old_dbs, made);
        return 0;
      },
      FailureWording::kNumberSource);
  if (status != 0) {
    made.Undo();
    return status;
  }
  Say("installation ready in", paths.folder);
  return 0;
}

}  // namespace
}  // namespace velmori

int main(int argc, char** argv) {
  velmori::db::SetServerApplicationName("velmori-mkinstall");
  std::optional<velmori::ServerPlan> server;
  std::string from;
  std::string raw_data;
  std::string workbook;
  std::string settings;
  std::string folder;
  bool usage = false;
  for (int i = 1; i < argc && !usage; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--database" || arg == "--client") && i + 1 < argc && !server) {
      server = velmori::ServerPlan{.uri = argv[++i], .client = arg == "--client"};
    } else if (arg == "--from" && i + 1 < argc && from.empty()) {
      from = argv[++i];
      usage = from.empty();
    } else if (arg == "--raw-data" && i + 1 < argc && raw_data.empty()) {
      raw_data = argv[++i];
      usage = raw_data.empty();
    } else if (arg == "--workbook" && i + 1 < argc && workbook.empty()) {
      workbook = argv[++i];
      usage = workbook.empty();
    } else if (arg == "--settings" && i + 1 < argc && settings.empty()) {
      settings = argv[++i];
      usage = settings.empty();
    } else if (folder.empty() && !arg.empty() && arg.rfind("--", 0) != 0) {
      folder = arg;
    } else {
      usage = true;
    }
  }
  const bool client = server && server->client;
  if (usage || folder.empty() || (!from.empty() && (!server || client)) ||
      ((!raw_data.empty() || !workbook.empty() || !settings.empty()) && !client)) {
    std::fprintf(stderr,
                 "usage: mkinstall [--database URI [--from OLD] | --client URI [--raw-data DIR] "
                 "[--workbook FILE] [--settings FILE]] FOLDER\n");
    return 2;
  }
  if (server) server->from = from;
  // The link is read from the installation's folder: it names DIR whole.
  if (!raw_data.empty()) server->raw_data = fs::absolute(raw_data).lexically_normal();
  if (!workbook.empty()) server->workbook = fs::absolute(workbook);
  if (!settings.empty()) server->settings = fs::absolute(settings);
  return velmori::Run(folder, server);
}
