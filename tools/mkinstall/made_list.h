#ifndef VELMORI_TOOLS_MKINSTALL_MADE_LIST_H_
#define VELMORI_TOOLS_MKINSTALL_MADE_LIST_H_

// What one run of mkinstall made, so that a failure can take it back and
// leave the folder as it found it, and the lines that tell each step.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/file_modes.h"

namespace velmori {

class MadeList {
 public:
  void File(const std::filesystem::path& p) { made_.push_back({p, What::kFile}); }
  void Folder(const std::filesystem::path& p) { made_.push_back({p, What::kFolder}); }
  // A database file, removed with the side files the engine made beside it.
  void Database(const std::filesystem::path& p) { made_.push_back({p, What::kDatabase}); }

  // Removes what was made, the last first; a folder only when empty.
  void Undo();

 private:
  enum class What { kFile, kFolder, kDatabase };
  struct Entry {
    std::filesystem::path path;
    What what;
  };
  std::vector<Entry> made_;
};

// "mkinstall: <what> <path>" on standard output.
void Say(const std::string& what, const std::filesystem::path& p);

// Makes the folder and any missing parents with `mode`, remembering each
// level made.
void MakeFolder(const std::filesystem::path& folder, MadeList& made, mode_t mode = kOwnFolderMode);

// Copies the regular file `from` (through a link in its place) to `to`,
// which must not exist yet, with the installation's mode for its kind (a
// program's or a data file's): whatever the original's mode, the copy is
// never open to others, nor runs as another account.
void CopyIntoInstallation(const std::filesystem::path& from, const std::filesystem::path& to,
                          MadeList& made);

}  // namespace velmori

#endif  // VELMORI_TOOLS_MKINSTALL_MADE_LIST_H_
