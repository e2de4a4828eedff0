#ifndef VELMORI_PLATFORM_FILES_WHOLE_FILE_H_
#define VELMORI_PLATFORM_FILES_WHOLE_FILE_H_

// A file that appears whole or not at all. It is written beside its place
// under a hidden temporary name, flushed to disk and only then given its
// name, so that a reader, a program that picks files up from the folder,
// or a crash sees the old file or the new one, never part of one.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/files/fd.h"
#include "platform/files/file_modes.h"

namespace velmori {

// The steps one at a time, for writers that stream their bytes or choose
// the final name late. Every step returns 0 or the errno of its failure;
// after a failure the object is only to be destroyed, which removes the
// temporary file of a file never placed.
class WholeFile {
 public:
  WholeFile() = default;
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Makes the temporary file, empty, in the folder of `path` and named
  // after it. It has `mode`, whatever the umask, until Replace gives it
  // another; being the file's from its first byte on, the temporary file
  // is never open to more than the file will be.
  int Create(const std::filesystem::path& path, mode_t mode = kOwnFileMode);

  // Appends `bytes`.
  int Write(std::string_view bytes);

  // What a file that Replace replaces passes on to the new one.
  enum class Inherit {
    kModeAndOwner,  // its mode and, where the process may give files away, its owner
    kNothing,       // the new file keeps the mode it was created with
  };

  // Flushes the file to disk and renames it over `target`. A file it
  // replaces passes on what `inherit` says; a symbolic link there is
  // replaced itself, never followed, and passes on nothing. A target without write
  // permission is refused with EACCES, as a write in place would be,
  // though a rename could replace it. Instead of Finish, not after it.
  int Replace(const std::filesystem::path& target, Inherit inherit = Inherit::kModeAndOwner);

  // Flushes the file to disk and closes it.
  int Finish();

  // Gives the finished file (finishing it first when that is still to do)
  // the name `path` unless a file of that name exists: then EEXIST, and
  // another name may be tried.
  int Place(const std::filesystem::path& path);

  // The temporary file's path, for a writer that fills it through a
  // library of its own (a database engine) before Replace; empty before
  // Create.
  const std::filesystem::path& temp_path() const { return temp_; }

 private:
  std::filesystem::path temp_;
  Fd fd_;
  bool placed_ = false;
};

// Replaces `target` with `bytes` through a WholeFile: 0 or the errno of
// the step that failed, which leaves the target as it was. A target that
// exists passes on its mode (and owner, as Replace can) unless `inherit`
// says otherwise; a new file, and one that inherits nothing, gets
// `new_file_mode`.
int WriteFileWhole(const std::filesystem::path& target, std::string_view bytes,
                   mode_t new_file_mode = kOwnFileMode,
                   WholeFile::Inherit inherit = WholeFile::Inherit::kModeAndOwner);

// Makes a name made or removed at `path` durable: syncs the folder that
// holds it (the file's own data is the writer's to sync). A failure is not
// reported: the name is changed, and the caller can do nothing better than
// a later write would.
void SyncFolder(const std::filesystem::path& path);

// Removes from `folder` the temporary files of WholeFile that a process
// ended before it placed them (killed, a crash): hidden files
// ".NAME.PID.N.tmp" whose PID is no live process and whose NAME `mine`
// accepts, regular files of this account only; nothing else of the folder
// is touched. Returns how many it removed; a folder that cannot be read
// gives 0.
int RemoveOrphanedTemporaries(const std::filesystem::path& folder,
                              const std::function<bool(std::string_view name)>& mine);

// The sector a disk writes whole or not at all.
inline constexpr off_t kAtomicSectorBytes = 512;

// Writes `bytes` over the file's own bytes at `offset` and flushes them to
// disk, without a temporary file: for a change a crash cannot leave half
// done, bytes within one sector (kAtomicSectorBytes) of a file whose size
// stays. One sync does what a replacement's two (file and folder) do, and
// the file keeps its inode, mode and owner. `read`: the file as its
// content was read; another file in its place, or one of another size, is
// refused with ESTALE, so bytes placed by what was read never land in a
// file they do not fit. A target without write permission is refused with
// EACCES, as Replace refuses it; bytes across a sector boundary with
// EINVAL. 0 or the errno, the file unchanged after a refusal.
int OverwriteInPlace(const std::filesystem::path& target, const struct stat& read, off_t offset,
                     std::string_view bytes);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_FILES_WHOLE_FILE_H_
