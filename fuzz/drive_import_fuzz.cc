// The checks the settings import makes on a drive's files before it
// replaces anything. Input: one control byte, a first line that names the
// drive's folder, then the length of the configuration file (two bytes,
// little-endian), its bytes, and the bytes of the database file.
//
// Control: bits 0-2 say what stands at "velmori.ini", bits 4-6 what at
// "Velmori.mdb" (see Entry). Whatever the drive holds, the checks answer
// or refuse with a Failure, take a configuration file only as it stands,
// and leave the drive's files as they were.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/config_keys.h"
#include "core/config/install_names.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/files/fd.h"
#include "platform/profile/profile.h"
#include "settings/drive_import_checks.h"

namespace velmori::fuzz {
namespace {

namespace fs = std::filesystem;

// What a configuration file holds at most.
constexpr off_t kMegabyte = 1 << 20;

enum class Entry {
  kFile,
  kMissing,
  kFolder,
  kLinkToOther,  // a symbolic link to the drive's other file
  kFifo,
  kHuge,  // the file, grown sparse past what a configuration file holds
};

Entry EntryOf(uint8_t bits, int kinds) { return static_cast<Entry>(bits % kinds); }

// A folder name from the input's bytes; those a name cannot hold become
// '_'.
std::string FolderName(std::string_view bytes) {
  std::string name(bytes.substr(0, 200));
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "drive";
  return name;
}

void Plant(const fs::path& path, Entry entry, std::string_view bytes, const char* other) {
  switch (entry) {
    case Entry::kFile: WriteFile(path, bytes); break;
    case Entry::kMissing: break;
    case Entry::kFolder: fs::create_directory(path); break;
    case Entry::kLinkToOther: fs::create_symlink(other, path); break;
    case Entry::kFifo: Require(mkfifo(path.c_str(), 0600) == 0, "cannot make a FIFO"); break;
    case Entry::kHuge:
      WriteFile(path, bytes);
      fs::resize_file(path, kMegabyte + 1 + bytes.size());
      break;
  }
}

// The bytes of the regular file at `path` (through a link), if it is one;
// one past a megabyte, which no check reads, by its size alone.
std::optional<std::string> Content(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMegabyte) {
    return "a file of " + std::to_string(st.st_size) + " bytes";
  }
  std::string bytes;
  if (ReadFileWhole(path, &bytes) != 0) return std::nullopt;
  return bytes;
}

void Run(std::string_view input) {
  if (input.empty()) return;
  const uint8_t control = static_cast<uint8_t>(input[0]);
  const TwoTexts parts = SplitAtFirstLine(input.substr(1));
  std::string_view files = parts.second;
  size_t config_size = 0;
  if (files.size() >= 2) {
    config_size = static_cast<uint8_t>(files[0]) | static_cast<uint8_t>(files[1]) << 8;
    files.remove_prefix(2);
  }
  config_size = std::min(config_size, files.size());
  const std::string_view config_bytes = files.substr(0, config_size);
  const std::string_view database_bytes = files.substr(config_size);

  const fs::path drives = ScratchFolder() / "drives";
  fs::remove_all(drives);
  const fs::path root = drives / FolderName(parts.first);
  fs::create_directories(root);
  const fs::path config = root / install::kDriveConfigFile;
  const fs::path database = root / install::kMasterDatabaseFile;
  Plant(config, EntryOf(control, 6), config_bytes, install::kMasterDatabaseFile);
  Plant(database, EntryOf(control >> 4, 5), database_bytes, install::kDriveConfigFile);
  const std::optional<std::string> config_before = Content(config);
  const std::optional<std::string> database_before = Content(database);

  // The look-up: a regular file of the drive's own is a database to
  // import; nothing else is, a link least of all.
  const auto is_link = [](const fs::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  };
  bool holds = false;
  try {
    holds = DriveHoldsDatabase(root);
  } catch (const Failure&) {
    Require(false, "the look-up refused a drive it can read");
  }
  Require(holds == (database_before.has_value() && !is_link(database)),
          "the database look-up disagrees with the drive");

  try {
    const std::string taken = ReadDriveConfiguration(config);
    Require(config_before && taken == *config_before, "a configuration taken not as it stands");
    Require(!is_link(config), "a configuration taken through a link");
    Require(static_cast<off_t>(taken.size()) <= kMegabyte, "a configuration over a megabyte taken");
    Require(LooksLikeConfiguration(taken), "a configuration taken that does not look like one");
    Require(taken.find('\0') == std::string::npos && taken.find('[') != std::string::npos,
            "a configuration taken with a NUL byte or without a section");
    // An import onto a server names the server's database in it.
    const std::string uri = "postgresql://velmori@plant-db:5432/velmori";
    const std::string named = SetProfileValue(taken, keys::kDbName.section, keys::kDbName.key, uri);
    Require(FindProfileValue(named, keys::kDbName.section, keys::kDbName.key) == uri,
            "the server's database not named in the imported configuration");
  } catch (const Failure&) {
    struct stat st;
    const bool huge = ::stat(config.c_str(), &st) == 0 && st.st_size > kMegabyte;
    Require(!config_before || huge || is_link(config) || !LooksLikeConfiguration(*config_before),
            "a configuration file refused");
  }

  if (holds) {
    try {
      std::unique_ptr<db::Database> source = db::Database::OpenReadOnly(database.string());
      {
        db::ReadSnapshot moment(*source);
        CheckImportedMaster(*source);
      }
      source->Close();
    } catch (const Failure&) {
      // Refused, as a damaged or foreign file is.
    }
  }

  Require(Content(config) == config_before && Content(database) == database_before,
          "the checks changed a file of the drive");
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(velmori::fuzz::AsText(data, size));
  return 0;
}
