/*
 * Brings the files an installation needs apart from its databases: the link workbook and its work
 * copy from another installation's LX_Format, a given workbook, and the engine programs as copies
 * or links. LinkWorkbookName reads the workbook name from the old configuration, falling back to
 * its default. LinkWorkbookRefusal and CopyLinkWorkbook both use it, so the check and the copy see
 * the same name. Copies go through CopyIntoInstallation, and every file or link made is recorded
 * in the MadeList.
 */
#include "tools/mkinstall/installation_files.h"

#include <string>
#include <system_error>

#include "core/config/config_keys.h"
#include "core/config/config_path.h"
#include "core/config/install_names.h"
#include "platform/process/spawn.h"
#include "platform/profile/profile.h"

namespace velmori {

namespace fs = std::filesystem;

namespace {

// The names the programs start the engine and its stop program by.
bool IsEngineProgram(const std::string& name) {
  return NamesProgram(name, "LXEngine") || NamesProgram(name, "LXEnd");
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  // symlink_status counts a dangling link as existing. On an error the status gives false.
  return fs::exists(fs::symlink_status(p, ec));
}

// The name `old`'s configuration gives its link workbook.
std::string LinkWorkbookName(const fs::path& old) {
  const std::string name =
      ProfileGetString((old / install::kConfigFile).string(), keys::kExcelFileName.section,
                       keys::kExcelFileName.key, "", 128);
  // An empty or absent entry means the default name.
  return name.empty() ? keys::kExcelFileName.when_missing : name;
}

}  // namespace

std::string LinkWorkbookRefusal(const fs::path& old) {
  const std::string name = LinkWorkbookName(old);
  // An absolute name is not refused here; CopyLinkWorkbook skips it instead.
  if (fs::path(name).is_absolute()) return "";
  const fs::path normal = fs::path(name).lexically_normal();
  // Only names whose normal form starts with ".." are refused. For example, "../x.xls" is refused,
  // while "sub/../x.xls" normalizes to "x.xls" and is allowed.
  if (!normal.empty() && *normal.begin() != "..") return "";
  return (old / install::kConfigFile).string() + " names a link workbook outside its LX_Format ([" +
         std::string(keys::kExcelFileName.section) + "] " + std::string(keys::kExcelFileName.key) +
         " " + name + ")";
}

void CopyLinkWorkbook(const fs::path& old, const fs::path& folder, MadeList& made) {
  const std::string name = LinkWorkbookName(old);
  if (fs::path(name).is_absolute() || !LinkWorkbookRefusal(old).empty()) return;
  // The workbook and its prefixed work copy are handled separately, and each is skipped when it is
  // not a regular file.
  for (const std::string& file : {name, install::kWorkCopyPrefix + name}) {
    const fs::path from = ResolveConfigPath(file, old / install::kFormatFolder);
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) continue;
    const fs::path to = folder / install::kFormatFolder / file;
    // The folder is made first, for names that include subfolders.
    MakeFolder(to.parent_path(), made);
    CopyIntoInstallation(from, to, made);
  }
}

void CopyWorkbookInto(const fs::path& workbook, const fs::path& folder, MadeList& made) {
  CopyIntoInstallation(workbook, folder / install::kFormatFolder / workbook.filename(), made);
}

void BringEnginePrograms(const fs::path& old, const fs::path& folder, MadeList& made) {
  for (const fs::directory_entry& entry : fs::directory_iterator(old)) {
    const fs::path name = entry.path().filename();
    const fs::path target = folder / name;
    // An existing target is left alone, so a program or link already in folder is never replaced.
    if (!IsEngineProgram(name.string()) || Exists(target)) continue;
    if (entry.is_symlink()) {
      fs::path leads = fs::read_symlink(entry.path());
      // A link to a program beside it names the copy `folder` holds of it.
      const bool names_one_here = !leads.has_parent_path() && Exists(folder / leads);
      if (leads.is_relative() && !names_one_here) leads = (old / leads).lexically_normal();
      fs::create_symlink(leads, target);
      made.File(target);
      Say("linked " + target.string() + " to", leads);
    } else if (entry.is_regular_file()) {
      CopyIntoInstallation(entry.path(), target, made);
    }
  }
}

}  // namespace velmori
