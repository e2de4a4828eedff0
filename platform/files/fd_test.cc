/*
 * Tests for Fd and the read and write helpers. They cover moving, assigning and releasing a
 * descriptor, close-on-exec, the once-only report of Close, and reads and writes at offsets in a
 * memory file. They also cover errno from /dev/full and a read-only descriptor, ReadFileWhole's
 * refusal of folders and FIFOs, and WriteAll under timer signals with a slow pipe reader.
 */
#include "platform/files/fd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

using namespace std::string_literals;

// F_GETFD fails with EBADF once the number is closed.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// An anonymous file in memory: reads and writes at offsets without a folder.
Fd MemoryFile() { return Fd(memfd_create("fd_test", MFD_CLOEXEC)); }

// The number is kept past the scope so the test can see that the move did not close it and that
// only the moved-to Fd's destructor did.
TEST(FdTest, ClosesWhenItGoesAndOnceAfterAMove) {
  int number;
  {
    Fd fd = Fd::Open("/dev/null", O_RDONLY);
    ASSERT_TRUE(fd.valid());
    number = fd.get();
    Fd moved(std::move(fd));
    EXPECT_FALSE(fd.valid());
    EXPECT_EQ(moved.get(), number);
    EXPECT_TRUE(IsOpen(number));
  }
  EXPECT_FALSE(IsOpen(number));

  // Assigning over an owner closes what it held.
  Fd first = Fd::Open("/dev/null", O_RDONLY);
  Fd second = Fd::Open("/dev/null", O_RDONLY);
  const int first_number = first.get(), second_number = second.get();
  first = std::move(second);
  EXPECT_FALSE(IsOpen(first_number));
  EXPECT_EQ(first.get(), second_number);

  // Released, it is the caller's to close.
  const int released = first.release();
  EXPECT_FALSE(first.valid());
  EXPECT_TRUE(IsOpen(released));
  close(released);
}

TEST(FdTest, OpensCloseOnExecAndTellsWhyNot) {
  Fd fd = Fd::Open("/dev/null", O_RDONLY);
  ASSERT_TRUE(fd.valid());
  EXPECT_NE(fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0);

  Fd missing = Fd::Open("/nonexistent/file", O_RDONLY);
  EXPECT_FALSE(missing.valid());
  // errno is left from the failed open for the caller to read.
  EXPECT_EQ(errno, ENOENT);
}

TEST(FdTest, CloseReportsOnceThenTheOwnerIsEmpty) {
  Fd fd = Fd::Open("/dev/null", O_RDONLY);
  const int number = fd.get();
  EXPECT_EQ(fd.Close(), 0);
  EXPECT_FALSE(fd.valid());
  EXPECT_FALSE(IsOpen(number));
  // The second Close finds the Fd empty and returns EBADF without calling close.
  EXPECT_EQ(fd.Close(), EBADF);
}

TEST(FdTest, ReadsAndWritesEveryByteAtItsOffset) {
  Fd fd = MemoryFile();
  ASSERT_TRUE(fd.valid());
  // Eight bytes, NUL included. The s suffix keeps the string from stopping at the NUL.
  const std::string bytes = "a\0b\r\n\x81\x40\xff"s;
  ASSERT_EQ(WriteAll(fd.get(), bytes), 0);
  // At an offset, without moving the position: the next WriteAll appends.
  ASSERT_EQ(WriteAllAt(fd.get(), "XY", 2), 0);
  ASSERT_EQ(WriteAll(fd.get(), "z"), 0);
  // Past the end the file grows, with zeros in the gap.
  ASSERT_EQ(WriteAllAt(fd.get(), "E", 12), 0);

  char buffer[32] = {};
  // Set to 99 so the test shows that ReadAt overwrites the count.
  size_t got = 99;
  ASSERT_EQ(ReadAt(fd.get(), buffer, sizeof buffer, 0, &got), 0);
  // 13 bytes: "XY" over offsets 2–3, 'z' at 8 because WriteAllAt left the position at 8, zeros at
  // 9–11, and 'E' at 12.
  EXPECT_EQ(std::string(buffer, got), "a\0XY\n\x81\x40\xffz\0\0\0E"s);
  ASSERT_EQ(ReadAt(fd.get(), buffer, 3, 5, &got), 0);
  EXPECT_EQ(std::string(buffer, got), "\x81\x40\xff");
  ASSERT_EQ(ReadAt(fd.get(), buffer, 4, 11, &got), 0);
  EXPECT_EQ(std::string(buffer, got), "\0E"s);
  ASSERT_EQ(ReadAt(fd.get(), buffer, 4, 13, &got), 0);
  // At the end of the file the read succeeds with a count of 0.
  EXPECT_EQ(got, 0u);
}

TEST(FdTest, FailuresGiveTheErrno) {
  Fd full = Fd::Open("/dev/full", O_WRONLY);
  ASSERT_TRUE(full.valid());
  EXPECT_EQ(WriteAll(full.get(), "x"), ENOSPC);

  Fd read_only = Fd::Open("/dev/null", O_RDONLY);
  EXPECT_EQ(WriteAll(read_only.get(), "x"), EBADF);
  EXPECT_EQ(WriteAllAt(read_only.get(), "x", 0), EBADF);
  char c;
  size_t got = 99;
  // The count is 0 even when the read fails.
  EXPECT_EQ(ReadAt(-1, &c, 1, 0, &got), EBADF);
  EXPECT_EQ(got, 0u);
}

// Does nothing; the signal is only there to interrupt a blocked write.
void Ignore(int) {}

TEST(FdTest, ReadFileWholeReadsRegularFilesOnly) {
  test::TempFolder dir("fd_test");
  // 200000 bytes is three full 65536-byte reads (196608) and a short one of 3392, which ends
  // ReadFileWhole's loop.
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 % 256);
  dir.Write("big", big);
  dir.Write("empty", "");
  // Not empty, so the test shows that ReadFileWhole clears its output first.
  std::string out = "left over";
  EXPECT_EQ(ReadFileWhole(dir.Path("big"), &out), 0);
  EXPECT_TRUE(out == big);
  EXPECT_EQ(ReadFileWhole(dir.Path("empty"), &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(ReadFileWhole(dir.Path("none"), &out), ENOENT);
  EXPECT_EQ(ReadFileWhole(dir.folder(), &out), EISDIR);
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  // Opened without blocking, the FIFO is refused by its type at once, rather than the open waiting
  // for a writer.
  EXPECT_EQ(ReadFileWhole(dir.Path("fifo"), &out), EINVAL);  // not waited on
}

// A pipe whose reader is slow while a timer keeps interrupting the writer:
// write() returns short counts and EINTR, and every byte still arrives once
// and in order.
TEST(FdTest, WriteAllGoesOnAfterInterruptionsAndShortWrites) {
  struct sigaction action = {}, old_action;
  action.sa_handler = Ignore;  // no SA_RESTART: a blocked write returns early
  ASSERT_EQ(sigaction(SIGALRM, &action, &old_action), 0);
  // SIGALRM every millisecond while the write is running.
  itimerval every_ms = {{0, 1000}, {0, 1000}}, stop = {}, old_timer;
  ASSERT_EQ(setitimer(ITIMER_REAL, &every_ms, &old_timer), 0);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Fd in(ends[0]), out(ends[1]);
  // 1 MiB, well past a pipe's buffer, so the writer blocks and is interrupted many times.
  std::string bytes(1 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(in.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
      // The pause keeps the pipe full so that writes come back short.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const int result = WriteAll(out.get(), bytes);
  // Closing the write end gives the reader a 0-byte read, which ends its loop.
  out.Close();
  reader.join();
  // The timer is stopped and the old handler restored after the join, so other tests are not
  // interrupted.
  setitimer(ITIMER_REAL, &stop, nullptr);
  sigaction(SIGALRM, &old_action, nullptr);

  EXPECT_EQ(result, 0);
  EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes";
}

}  // namespace
}  // namespace velmori
