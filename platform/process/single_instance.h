#ifndef VELMORI_PLATFORM_PROCESS_SINGLE_INSTANCE_H_
#define VELMORI_PLATFORM_PROCESS_SINGLE_INSTANCE_H_

#include <string_view>

namespace velmori {

// Whether another copy of the program `program_name` runs from this
// installation. The first caller takes a lock on "<name>.lock" in the run
// folder and keeps it until the process ends, so a copy started later sees
// true; a copy that crashed leaves nothing behind that counts. Names compare
// without regard to ASCII case. Asking again for a name this process holds
// answers false.
//
// The lock file is this account's alone (see OpenOwnerOnlyFile), so no
// other account can hold it in our place. A name that cannot be a file
// name (empty, ".", "..", holding '/'), a lock file that cannot be opened
// and one that is not ours (a symbolic link, another account's file) are a
// Failure.
bool AnotherInstanceRunning(std::string_view program_name);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PROCESS_SINGLE_INSTANCE_H_
