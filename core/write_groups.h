#ifndef VELMORI_CORE_WRITE_GROUPS_H_
#define VELMORI_CORE_WRITE_GROUPS_H_

// A paced pass writes its rows in groups: the writes of a group of rows
// are one transaction per database, committed together, and the pause
// that lets other programs at the machine and the databases comes after
// the commit, as long as the group's rows would have paused one by one.
// No transaction is ever held across a pause, and a run killed in the
// middle of a group leaves the tables as the group before left them.

namespace velmori {

// Rows per group: few enough that a group's write lock is short and the
// pause after it comes often, enough that commits and syncs stay few.
inline constexpr int kRowsPerWriteGroup = 50;

}  // namespace velmori

#endif  // VELMORI_CORE_WRITE_GROUPS_H_
