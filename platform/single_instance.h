#ifndef VELMORI_PLATFORM_SINGLE_INSTANCE_H_
#define VELMORI_PLATFORM_SINGLE_INSTANCE_H_

#include <string_view>

namespace velmori {

// Whether another copy of the program `program_name` runs from this
// installation. The first caller takes a lock on "<name>.lock" in the run
// folder and keeps it until the process ends, so a copy started later sees
// true; a copy that crashed leaves nothing behind that counts. Names compare
// without regard to ASCII case. Asking again for a name this process holds
// answers false.
//
// A name that cannot be a file name (empty, ".", "..", holding '/') or a
// lock file that cannot be opened is a Failure.
bool AnotherInstanceRunning(std::string_view program_name);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_SINGLE_INSTANCE_H_
