// What mkinstall --from reads of an old installation: its VELMORI.ini,
// and the link workbook that file names. Input: the file's bytes. The
// property: a workbook name mkinstall does not refuse is a full path
// (left where it is, not copied) or lies inside the old installation's
// LX_Format, and so does its work copy; inside the new one, the same
// names stay inside its LX_Format.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/config/config_keys.h"
#include "core/config/install_names.h"
#include "fuzz/fuzz_support.h"
#include "platform/profile/profile.h"
#include "tools/mkinstall/installation_files.h"

namespace velmori::fuzz {
namespace {

namespace fs = std::filesystem;

bool Inside(const fs::path& folder, const std::string& name) {
  const fs::path full = (folder / name).lexically_normal();
  const fs::path rel = full.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != "..";
}

void Run(std::string_view bytes) {
  const fs::path old = ScratchFolder() / "old";
  WriteFile(old / install::kConfigFile, bytes);
  const std::string refusal = LinkWorkbookRefusal(old);
  if (!refusal.empty()) return;
  std::string name =
      ProfileGetString((old / install::kConfigFile).string(), keys::kExcelFileName.section,
                       keys::kExcelFileName.key, "", 128);
  if (name.empty()) name = keys::kExcelFileName.when_missing;
  if (fs::path(name).is_absolute()) return;
  for (const fs::path& folder :
       {old / install::kFormatFolder, ScratchFolder() / "new" / install::kFormatFolder}) {
    Require(Inside(folder, name), "a workbook name taken leads out of LX_Format");
    Require(Inside(folder, install::kWorkCopyPrefix + name),
            "a work copy's name taken leads out of LX_Format");
  }
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(velmori::fuzz::AsText(data, size));
  return 0;
}
