#include "settings/drive_import_checks.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/config/config_keys.h"
#include "core/config/config_value_check.h"
#include "core/config/install_names.h"
#include "core/databases/schema.h"
#include "platform/base/error.h"
#include "platform/db/db_file.h"
#include "platform/files/fd.h"
#include "platform/files/file_failure.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_cache.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

constexpr char kSource[] = "設定";

}  // namespace

bool LooksLikeConfiguration(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\v' && b != '\f' && b != '\r' && b != 0x1a) {
      return false;
    }
  }
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    const size_t first = line.find_first_not_of(" \t\r\v\f");
    // A line that begins with '[' and holds a ']' will do: the check looks
    // for a file of sections, not for one section's name.
    if (first != std::string_view::npos && line[first] == '[' &&
        line.find(']', first + 1) != std::string_view::npos) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

namespace {

Failure NotConfiguration(const fs::path& path, const std::string& why) {
  return Failure(err::kPathFileAccess, kSource,
                 path.string() + " is not a configuration file: " + why);
}

}  // namespace

std::string ReadDriveConfiguration(const fs::path& path) {
  struct stat st;
  // What the programs would refuse to read is not read in.
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<size_t>(st.st_size) > kMaxProfileBytes) {
    throw NotConfiguration(path, std::to_string(st.st_size) + " bytes long");
  }
  std::string bytes;
  // The drive's own file, never one a link on it leads to.
  if (const int e = ReadFileWhole(path, &bytes, O_NOFOLLOW); e != 0) {
    if (e == ELOOP) throw NotConfiguration(path, "a symbolic link, which is not followed");
    throw FileFailure(kSource, "cannot read", path.string(), e);
  }
  if (bytes.size() > kMaxProfileBytes) {
    throw NotConfiguration(path, std::to_string(bytes.size()) + " bytes long");
  }
  if (!LooksLikeConfiguration(bytes)) throw NotConfiguration(path, "no text with sections");
  return bytes;
}

void CheckWholeValues(std::string_view config, const fs::path& path) {
  for (const ConfigKey* key : ConfigKeys()) {
    if (key->whole_up_to == 0) continue;
    const std::optional<std::string> stored = FindProfileValue(config, key->section, key->key);
    if (!stored) continue;
    if (const std::string fault = StoredValueFault(*key, *stored); !fault.empty()) {
      throw Failure(err::kPathFileAccess, kSource,
                    path.string() + ": " + fault + ", more than the programs could read");
    }
  }
}

// The data database, copied by mistake, or an empty one would leave the
// installation without its tags.
void CheckImportedMaster(db::Database& source) {
  db::CheckIntegrity(source);
  std::string missing;
  for (const std::string& table : MasterTableNames()) {
    if (!source.TableExists(table)) missing += (missing.empty() ? "" : ", ") + table;
  }
  if (!missing.empty()) {
    throw Failure(err::kDbTableNotFound, kSource,
                  source.path() + " is not a master database: it lacks the tables " + missing);
  }
}

bool DriveHoldsDatabase(const fs::path& root) {
  struct stat st;
  if (::stat(root.c_str(), &st) != 0)
    throw FileFailure(kSource, "cannot read the drive", root, errno);
  if (!S_ISDIR(st.st_mode)) {
    throw FileFailure(kSource, "cannot read the drive", root.string(), ENOTDIR);
  }
  // A link is no database of the drive's: what it leads to lies elsewhere.
  const fs::path database = root / install::kMasterDatabaseFile;
  if (::lstat(database.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    throw FileFailure(kSource, "cannot read the drive", database.string(), errno);
  }
  return S_ISREG(st.st_mode);
}

}  // namespace velmori
