#include "autoprint/csv/csv_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/error_log.h"
#include "platform/cp932.h"
#include "platform/error.h"

namespace velmori {
namespace {

[[noreturn]] void ThrowFileError(const std::filesystem::path& target, int e,
                                 const std::string& what) {
  int number = err::kPathFileAccess;
  if (e == ENOENT || e == ENOTDIR) number = err::kPathNotFound;
  if (e == EACCES || e == EPERM || e == EROFS) number = err::kPermissionDenied;
  if (e == ENOSPC || e == EDQUOT) number = err::kDiskFull;
  throw Failure(number, ProgramName(),
                what + " " + target.string() + ": " + std::strerror(e));
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void CsvFile::AddLine(std::string_view utf8) {
  bytes_ += Utf8ToCp932(utf8);
  bytes_ += "\r\n";
}

void CsvFile::Save(const std::filesystem::path& target) const {
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    if (S_ISDIR(old.st_mode)) ThrowFileError(target, EISDIR, "cannot write the CSV file");
    // A rename would replace a read-only file; whoever made it read-only
    // meant it to stay, as the file system the files were first kept on
    // enforced.
    if ((old.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
      ThrowFileError(target, EACCES, "cannot replace the CSV file");
    }
  }

  static std::atomic<unsigned> counter{0};
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                      std::to_string(counter.fetch_add(1)) + ".tmp"))
               .string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) ThrowFileError(target, errno, "cannot create the CSV file");
  }
  if (fd < 0) ThrowFileError(target, EEXIST, "cannot create the CSV file");

  bool ok = WriteAll(fd, bytes_);
  int e = ok ? 0 : errno;
  if (ok && exists && ::fchmod(fd, old.st_mode & 07777) != 0) {
    ok = false;
    e = errno;
  }
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    e = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    ThrowFileError(target, e, "cannot write the CSV file");
  }
}

}  // namespace velmori
