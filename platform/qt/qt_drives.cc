#include "platform/qt/qt_drives.h"

#include <QStorageInfo>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace velmori {
namespace {

namespace fs = std::filesystem;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The kernel's word on a block device ("/dev/sdb1"): its disk's
// "removable" flag, which a partition finds one folder up.
bool RemovableDevice(const std::string& device) {
  if (!StartsWith(device, "/dev/")) return false;
  std::error_code ec;
  const fs::path block = fs::canonical(fs::path("/sys/class/block") / device.substr(5), ec);
  if (ec) return false;
  for (const fs::path& folder : {block, block.parent_path()}) {
    std::ifstream flag(folder / "removable");
    char c = 0;
    if (flag.get(c)) return c == '1';
  }
  return false;
}

}  // namespace

std::string Drive::Entry() const { return label.empty() ? root : root + "  [" + label + "]"; }

void OrderDrives(std::vector<Drive>& drives) {
  std::stable_sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) {
    if (a.removable != b.removable) return a.removable;
    return a.root < b.root;
  });
}

std::vector<Drive> MountedDrives() {
  std::vector<Drive> drives;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    Drive drive;
    drive.root = volume.rootPath().toStdString();
    drive.label = volume.name().toStdString();
    // Desktops mount removable media beneath /media or /run/media; a disk
    // on USB may not call itself removable.
    drive.removable = RemovableDevice(volume.device().toStdString()) ||
                      StartsWith(drive.root, "/media/") || StartsWith(drive.root, "/run/media/");
    drives.push_back(std::move(drive));
  }
  OrderDrives(drives);
  return drives;
}

}  // namespace velmori
