#ifndef VELMORI_PLATFORM_FILES_FILE_FAILURE_H_
#define VELMORI_PLATFORM_FILES_FILE_FAILURE_H_

// How a file operation that the system refused is told: one numbering of
// the system's errno values, and one form of description that names the
// file, so every log line about a file reads alike.

#include <string>
#include <string_view>

#include "platform/base/error.h"

namespace velmori {

// The error number for errno `e`: err::kPathNotFound (no such file or
// folder on the way), err::kPermissionDenied (not allowed, a read-only file
// or file system), err::kDiskFull (no space, or the quota used up),
// err::kPathFileAccess for anything else.
int FileErrorNumber(int e);

// The failure of `what` on `path` with errno `e`, numbered by
// FileErrorNumber and described "<what> <path>: <the system's reason>",
// e.g. "cannot write the CSV file /data/a.csv: No space left on device".
Failure FileFailure(std::string source, std::string_view what, const std::string& path, int e);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_FILES_FILE_FAILURE_H_
