// mkinstall FOLDER: makes an empty installation in FOLDER: the programs of
// this build, the data folders, the report layouts, an empty master
// database (with the rows every master holds) and data database, and a
// configuration file whose keys hold working values, so every batch
// program runs on it at once.
// A folder that already holds an installation is refused untouched.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/config_keys.h"
#include "core/schema.h"
#include "platform/db/db.h"
#include "platform/error.h"
#include "platform/fd.h"
#include "platform/file_failure.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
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

const char* const kDataFolders[] = {"LX_DataBase", "LX_RawData", "LXLOG", "LX_Format"};

// What this run made, so a failure can take it back and leave the folder
// as it found it.
class MadeList {
 public:
  void File(const fs::path& p) { made_.push_back({p, false}); }
  void Folder(const fs::path& p) { made_.push_back({p, true}); }

  void Undo() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      std::error_code ec;
      if (!it->folder) {
        // A database may leave its journal beside it.
        fs::remove(it->path.string() + "-wal", ec);
        fs::remove(it->path.string() + "-shm", ec);
      }
      fs::remove(it->path, ec);  // a folder only goes when it is empty
    }
  }

 private:
  struct Entry {
    fs::path path;
    bool folder;
  };
  std::vector<Entry> made_;
};

void Say(const std::string& what, const fs::path& p) {
  std::printf("mkinstall: %s %s\n", what.c_str(), p.string().c_str());
}

// Makes the folder and any missing parents, remembering each level made.
void MakeFolder(const fs::path& folder, MadeList& made) {
  std::vector<fs::path> missing;
  for (fs::path p = folder; !p.empty() && !fs::exists(p); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    fs::create_directory(*it);
    made.Folder(*it);
    Say("made folder", *it);
  }
}

bool IsProgram(const fs::directory_entry& entry) {
  if (!entry.is_regular_file()) return false;
  const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  return (entry.status().permissions() & exec) != fs::perms::none;
}

void CopyPrograms(const fs::path& from, const fs::path& to, MadeList& made) {
  if (fs::equivalent(from, to)) return;  // the programs are already there
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    if (!IsProgram(entry)) continue;
    const fs::path target = to / entry.path().filename();
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    fs::permissions(target, entry.status().permissions(), fs::perm_options::replace);
    made.File(target);
    Say("copied", target);
  }
}

// The report layouts lie in LX_Format beside the programs; an installation
// without them could not print, so their absence is a failure.
void CopyLayouts(const fs::path& from, const fs::path& to, MadeList& made) {
  if (fs::equivalent(from, to)) return;
  const fs::path source = from / "LX_Format";
  int copied = 0;
  if (fs::is_directory(source)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".fed") continue;
      const fs::path target = to / "LX_Format" / entry.path().filename();
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
      made.File(target);
      Say("copied", target);
      ++copied;
    }
  }
  if (copied == 0) {
    throw Failure(err::kFileNotFound, "mkinstall",
                  "no report layouts (*.fed) in " + source.string());
  }
}

void MakeMasterDatabase(const fs::path& path, MadeList& made) {
  auto db = db::Database::Create(path.string());
  made.File(path);
  CreateMasterSchema(*db);
  InstallMasterDefaults(*db);
  db->Close();
  Say("made master database", path);
}

void MakeDataDatabase(const fs::path& path, MadeList& made) {
  auto db = db::Database::Create(path.string());
  made.File(path);
  CreateDataSchema(*db);
  CreateIntervalTables(*db);
  db->Close();
  Say("made data database", path);
}

void WriteSettings(const fs::path& ini, const fs::path& folder, MadeList& made) {
  // The file holds the outside viewer's password: its owner's only from
  // its first byte on. Rewrites of the profile keep the mode they find.
  Fd fd = Fd::Open(ini, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (!fd.valid()) throw FileFailure("mkinstall", "cannot make", ini.string(), errno);
  made.File(ini);
  int e = fchmod(fd.get(), 0600) == 0 ? 0 : errno;  // whatever the umask
  if (e == 0) e = fd.Close();
  if (e != 0) throw FileFailure("mkinstall", "cannot make private", ini.string(), e);
  for (const Setting& s : InitialSettings(folder)) {
    if (!ProfileWriteString(ini.string(), s.section, s.key, s.value)) {
      throw Failure(err::kPathFileAccess, "mkinstall",
                    "cannot write [" + std::string(s.section) + "] " + std::string(s.key) + " to " +
                        ini.string());
    }
  }
  Say("wrote", ini);
}

int Run(const fs::path& requested) {
  const fs::path folder = fs::absolute(requested).lexically_normal();
  const fs::path ini = folder / "VELMORI.ini";
  const fs::path database_folder = folder / "LX_DataBase";
  const fs::path master = database_folder / "Velmori.mdb";
  const fs::path data = database_folder / "LXData.mdb";

  // The checks ask with error codes: a name the file system refuses (too
  // long, a folder we may not read) is told, not thrown past main.
  std::error_code ec;
  const auto refused = [&](const fs::path& p) {
    std::fprintf(stderr, "mkinstall: cannot look at %s: %s; nothing was changed\n",
                 p.string().c_str(), ec.message().c_str());
    return 1;
  };
  const fs::file_status folder_status = fs::status(folder, ec);
  if (ec && folder_status.type() != fs::file_type::not_found) return refused(folder);
  if (fs::exists(folder_status) && !fs::is_directory(folder_status)) {
    std::fprintf(stderr, "mkinstall: %s exists and is not a folder; nothing was changed\n",
                 folder.string().c_str());
    return 1;
  }
  std::vector<fs::path> found;
  for (const fs::path& p : {ini, master, data}) {
    const bool there = fs::exists(p, ec);
    if (ec) return refused(p);
    if (there) found.push_back(p);
  }
  if (!found.empty()) {
    std::string list;
    for (const fs::path& p : found) list += "\n  " + p.string();
    std::fprintf(stderr,
                 "mkinstall: %s already holds an installation; nothing was changed. Found:%s\n",
                 folder.string().c_str(), list.c_str());
    return 1;
  }

  MadeList made;
  const int status = RunTool(
      "mkinstall: failed",
      [&] {
        MakeFolder(folder, made);
        CopyPrograms(ProgramFolder(), folder, made);
        for (const char* name : kDataFolders) MakeFolder(folder / name, made);
        CopyLayouts(ProgramFolder(), folder, made);
        MakeMasterDatabase(master, made);
        MakeDataDatabase(data, made);
        WriteSettings(ini, folder, made);
        return 0;
      },
      FailureWording::kNumberSource);
  if (status != 0) {
    made.Undo();
    return status;
  }
  Say("installation ready in", folder);
  return 0;
}

}  // namespace
}  // namespace velmori

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: mkinstall FOLDER\n");
    return 2;
  }
  return velmori::Run(argv[1]);
}
