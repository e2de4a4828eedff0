/*
 * Writes raw data day files, either a whole file of fixed-size records at once or a single
 * minute's value into a record already there. Each record is the tag name in code page 932,
 * blank-padded to the name size, followed by kRawValueCount doubles in memory byte order. A whole
 * file is written to a temporary file beside the target and renamed over it, so the old file stays
 * in place until the new one is complete. Errors become Failure exceptions, with a full disk kept
 * apart from other write errors.
 */
#include "core/raw_data_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/error_log.h"
#include "platform/cp932.h"
#include "platform/error.h"

namespace velmori {
namespace {

// Owns a descriptor and closes it on destruction. Close gives up ownership before closing, so the
// destructor never closes it a second time.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now so a failing close (a full disk on some file systems) is seen.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// pwrite may write fewer bytes than asked, so the loop repeats until all bytes are written. Each
// call names its own offset, so the file position never matters. On a false return, errno holds
// the failed call's error.
bool WriteAll(int fd, const char* data, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      // A signal that cuts the call short is not a failure, so the write is simply retried.
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

[[noreturn]] void ThrowWrite(const std::filesystem::path& file, int e) {
  throw Failure(e == ENOSPC ? err::kDiskFull : err::kPathFileAccess, ProgramName(),
                "cannot write the raw data file " + file.string() + ": " + std::strerror(e));
}

}  // namespace

std::string EncodeRawRecord(std::string_view tag_name,
                            std::span<const double, kRawValueCount> values) {
  std::string bytes = Utf8ToCp932(TruncateCp932Bytes(tag_name, kRawNameSize));
  // Blanks pad a short name to the full field, and readers take the name as ending at its first
  // blank.
  bytes.resize(kRawNameSize, ' ');
  // Grows the string to the whole record size, which makes room for the values copied in after the
  // name.
  bytes.resize(kRawRecordSize);
  std::memcpy(bytes.data() + kRawNameSize, values.data(), sizeof(double) * kRawValueCount);
  return bytes;
}

void WriteRawDataFile(const std::filesystem::path& file,
                      std::span<const RawRecordContent> records) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    throw Failure(err::kPathNotFound, ProgramName(),
                  "cannot make the folder " + file.parent_path().string() + ": " + ec.message());
  }
  // mkstemp replaces the six X's with a unique suffix. Keeping the temporary file in the target's
  // folder keeps the rename on one file system.
  std::string temp = file.string() + ".XXXXXX";
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) ThrowWrite(file, errno);
  // mkstemp makes the file private; a day file is as readable as any other.
  ::fchmod(fd.get(), 0644);

  bool ok = true;
  int e = 0;
  off_t offset = 0;
  for (const RawRecordContent& record : records) {
    const std::string bytes = EncodeRawRecord(record);
    if (!WriteAll(fd.get(), bytes.data(), bytes.size(), offset)) {
      ok = false;
      e = errno;
      break;
    }
    offset += static_cast<off_t>(bytes.size());
  }
  // The close comes before the rename, so an error that only shows up on close still keeps the
  // file from replacing the old one.
  if (ok && !fd.Close()) {
    ok = false;
    e = errno;
  }
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  // On any failure the temporary file is removed and the existing day file is left untouched.
  if (!ok) {
    ::unlink(temp.c_str());
    ThrowWrite(file, e);
  }
}

// Overwrites one minute's double in place and leaves the rest of the file alone. The file must
// already exist and must hold the whole record.
void WriteRawValue(const std::filesystem::path& file, int record_number, int index,
                   double value) {
  if (index < 0 || index >= static_cast<int>(kRawValueCount)) {
    throw Failure(err::kSubscriptOutOfRange, ProgramName(),
                  "raw data minute index out of range: " + std::to_string(index));
  }
  Fd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int e = errno;
    if (e == ENOENT) {
      throw Failure(err::kFileNotFound, ProgramName(),
                    "raw data file not found: " + file.string());
    }
    ThrowWrite(file, e);
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) ThrowWrite(file, errno);
  // Only whole records count: a file of 2.5 records gives 2, so the trailing partial record cannot
  // be written into.
  const off_t records = st.st_size / static_cast<off_t>(kRawRecordSize);
  if (record_number < 1 || record_number > records) {
    throw Failure(err::kInvalidProcedureCall, ProgramName(),
                  "no record " + std::to_string(record_number) + " in " + file.string());
  }
  // For example, record 2 and index 3 give one record size, plus the name size, plus 24 bytes.
  const off_t offset = static_cast<off_t>(record_number - 1) * static_cast<off_t>(kRawRecordSize) +
                       static_cast<off_t>(kRawNameSize + sizeof(double) * static_cast<size_t>(index));
  char bytes[sizeof(double)];
  std::memcpy(bytes, &value, sizeof value);
  if (!WriteAll(fd.get(), bytes, sizeof bytes, offset)) ThrowWrite(file, errno);
  if (!fd.Close()) ThrowWrite(file, errno);
}

}  // namespace velmori
