#include "tools/mkinstall/made_list.h"

#include <cstdio>
#include <system_error>

namespace velmori {

namespace fs = std::filesystem;

void MadeList::Undo() {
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

void Say(const std::string& what, const fs::path& p) {
  std::printf("mkinstall: %s %s\n", what.c_str(), p.string().c_str());
}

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

void CopyFileAndMode(const fs::path& from, const fs::path& to, MadeList& made) {
  // The library makes the copy writable by its owner alone and gives it
  // the original's mode before the first byte.
  fs::copy_file(from, to, fs::copy_options::none);
  made.File(to);
  Say("copied", to);
}

}  // namespace velmori
