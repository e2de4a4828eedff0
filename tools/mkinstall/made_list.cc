/*
 * Records what one mkinstall run creates so a failure can remove it, and provides helpers that
 * make folders and copy files, noting each success in a MadeList before printing it.
 */
#include "tools/mkinstall/made_list.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/db/db_place.h"
#include "platform/files/file_failure.h"

namespace velmori {

namespace fs = std::filesystem;

void MadeList::Undo() {
  // Newest first, so contents go before their folder: made a, a/b, a/b/f removes f, then b, then
  // a.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    if (it->what == What::kDatabase) {
      db::Place(it->path.string()).Remove();
      continue;
    }
    // The error_code overload never throws, so one failed removal cannot stop the rest of the
    // undo.
    std::error_code ec;
    fs::remove(it->path, ec);  // a folder only goes when it is empty
  }
}

void Say(const std::string& what, const fs::path& p) {
  std::printf("mkinstall: %s %s\n", what.c_str(), p.string().c_str());
}

void MakeFolder(const fs::path& folder, MadeList& made, mode_t mode) {
  std::vector<fs::path> made_now;
  const int e = MakeFolders(folder, mode, &made_now);
  // Levels made before a failure are recorded too, so Undo can remove them even when e is nonzero.
  for (const fs::path& p : made_now) {
    made.Folder(p);
    Say("made folder", p);
  }
  if (e != 0) throw FileFailure("mkinstall", "cannot make", folder.string(), e);
}

void CopyIntoInstallation(const fs::path& from, const fs::path& to, MadeList& made) {
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) {
    throw FileFailure("mkinstall", "cannot look at", from.string(), errno);
  }
  if (const int e = CopyFileAs(from, to, CopyModeOf(st.st_mode)); e != 0) {
    throw FileFailure("mkinstall", "cannot copy " + from.string() + " to", to.string(), e);
  }
  // Recorded only after the copy succeeded.
  made.File(to);
  Say("copied", to);
}

}  // namespace velmori
