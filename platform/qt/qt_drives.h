#ifndef VELMORI_PLATFORM_QT_QT_DRIVES_H_
#define VELMORI_PLATFORM_QT_QT_DRIVES_H_

// The drive list: the mounted file systems, a drive's root being its
// mount point. Removable media come first where the system tells them
// apart, so a memory stick is at hand at the top.

#include <string>
#include <vector>

namespace velmori {

struct Drive {
  std::string root;   // the mount point
  std::string label;  // the volume's name, "" when it has none
  bool removable = false;

  // What the list shows: the root, and the name in brackets.
  std::string Entry() const;
};

// The ready file systems of the machine, removable ones first, each group
// in the order of their roots.
std::vector<Drive> MountedDrives();

// Removable ones first, otherwise by root; for tests.
void OrderDrives(std::vector<Drive>& drives);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_QT_QT_DRIVES_H_
