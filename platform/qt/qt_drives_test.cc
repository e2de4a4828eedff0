/*
 * Checks the drive order on fixed entries, and that the real machine lists its root file system.
 */
#include "platform/qt/qt_drives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmori {
namespace {

TEST(QtDrivesTest, RemovableFirstThenByRoot) {
  std::vector<Drive> drives = {{"/srv", "", false},
                               {"/media/usb", "STICK", true},
                               {"/", "", false},
                               {"/media/card", "", true}};
  OrderDrives(drives);
  std::vector<std::string> entries;
  for (const Drive& d : drives) entries.push_back(d.Entry());
  // The removable roots come first in root order, then "/" before "/srv"; only the named drive
  // gets its label in brackets.
  EXPECT_EQ(entries, (std::vector<std::string>{"/media/card", "/media/usb  [STICK]", "/", "/srv"}));
}

TEST(QtDrivesTest, TheRootFileSystemIsListed) {
  bool root = false;
  for (const Drive& d : MountedDrives()) root = root || d.root == "/";
  EXPECT_TRUE(root);
}

}  // namespace
}  // namespace velmori
