/*
 * Checks FileErrorNumber against a table of errno values, including unmapped ones and zero, which
 * fall to kPathFileAccess. Also checks FileFailure's number, source and text, once from a given
 * errno and once from a real write to /dev/full.
 */
#include "platform/files/file_failure.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "gtest/gtest.h"
#include "platform/base/error.h"
#include "platform/files/fd.h"

namespace velmori {
namespace {

TEST(FileFailureTest, NumbersByTheKindOfErrno) {
  const struct {
    int e;
    int number;
  } cases[] = {
      {ENOENT, err::kPathNotFound},     {ENOTDIR, err::kPathNotFound},
      {EACCES, err::kPermissionDenied}, {EPERM, err::kPermissionDenied},
      {EROFS, err::kPermissionDenied},  {ENOSPC, err::kDiskFull},
      {EDQUOT, err::kDiskFull},         {EIO, err::kPathFileAccess},
      {EISDIR, err::kPathFileAccess},   {EEXIST, err::kPathFileAccess},
      {EFBIG, err::kPathFileAccess},    {0, err::kPathFileAccess},
  };
  for (const auto& c : cases) {
    // The rows share one EXPECT_EQ, so the trace tags a failure with the errno being checked.
    SCOPED_TRACE(c.e);
    EXPECT_EQ(FileErrorNumber(c.e), c.number);
  }
}

TEST(FileFailureTest, NamesWhatFailedAndWhere) {
  // A non-ASCII path comes out as given, since FileFailure only joins strings.
  const Failure f = FileFailure("autoprint", "cannot write the CSV file", "/data/日報.csv", ENOSPC);
  EXPECT_EQ(f.number(), err::kDiskFull);
  EXPECT_EQ(f.source(), "autoprint");
  EXPECT_EQ(f.description(), "cannot write the CSV file /data/日報.csv: No space left on device");
}

// A full disk as a device gives it: a write to /dev/full.
TEST(FileFailureTest, AFullDiskIsErrorSixtyOne) {
  Fd full = Fd::Open("/dev/full", O_WRONLY);
  ASSERT_TRUE(full.valid());
  // WriteAll's result serves as the errno, so the text shows the reason the device itself gave.
  const Failure f = FileFailure("test", "cannot write", "/dev/full", WriteAll(full.get(), "x"));
  EXPECT_EQ(f.number(), 61);
  EXPECT_EQ(f.description(), "cannot write /dev/full: No space left on device");
}

}  // namespace
}  // namespace velmori
