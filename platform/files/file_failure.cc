/*
 * Turns a system errno into one of four error numbers (a missing path, denied permission, a full
 * disk, or anything else) and builds a Failure whose text names the operation, the path and the
 * system's reason.
 */
#include "platform/files/file_failure.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace velmori {

int FileErrorNumber(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return err::kPermissionDenied;
    case ENOSPC:
    case EDQUOT: return err::kDiskFull;
    default: return err::kPathFileAccess;
  }
}

Failure FileFailure(std::string source, std::string_view what, const std::string& path, int e) {
  // The system category's text is strerror's, without its shared buffer.
  return Failure(FileErrorNumber(e), std::move(source),
                 std::string(what) + " " + path + ": " + std::system_category().message(e));
}

}  // namespace velmori
