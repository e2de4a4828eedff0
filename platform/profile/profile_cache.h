#ifndef VELMORI_PLATFORM_PROFILE_PROFILE_CACHE_H_
#define VELMORI_PLATFORM_PROFILE_PROFILE_CACHE_H_

// The profile file's text as this process knows it. A program asks its
// configuration key by key, and a file read whole for every key costs its
// whole size every time; the text is read from the disk once and kept for
// as long as the file stays as it was read.
//
// Other programs write the file while we run (the running flag, which
// 再集計 polls, goes up and down many times an hour), so every read first
// asks the file's identity: its device, inode, size, modification and
// change times. Any write changes one of them, but time stamps are coarse:
// a second write within the clock tick of the one before may leave all of
// them as they were. A text read while the file's times lay less than
// kProfileSettleTime before the clock is therefore read anew at every read,
// until the file has stood still that long; a reader never misses a write
// for longer than its next read.
//
// What this process writes, it keeps as it wrote it, so its next reads need
// no disk. A write by another program within the same tick after one of
// ours (the only write that could leave the identity as ours left it) is
// seen once the file changes again; the one program that waits for
// another's write, 再集計 for the flag, writes nothing itself.

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace velmori {

// The largest profile file that is read or written: far more than any
// installation's configuration holds. A larger file is something else that
// bears the name, and is not read in.
inline constexpr size_t kMaxProfileBytes = size_t{1} << 20;

// How long the file must have stood still before its identity alone tells
// a later write: longer than the coarsest time stamps in use (two seconds
// on FAT file systems), so a write can never share the time stamps of the
// text that is kept.
inline constexpr std::chrono::seconds kProfileSettleTime{2};

enum class ProfileRead {
  kRead,
  kMissing,     // no such file or folder
  kUnreadable,  // a symbolic link (never followed), a FIFO, a folder, no permission
  kTooLarge,    // more than kMaxProfileBytes
};

// The whole file from the disk into *text (code page 932 as it stands),
// with *st as the file was when it was read; *st's size tells how large a
// file that is too large is. The open never follows a link nor waits on a
// FIFO.
ProfileRead ReadProfileFile(const std::string& path, std::string* text, struct stat* st);

// The file's text as a reader takes it: the kept text while the file is as
// it was read, else the disk's. Null for a file that is missing or cannot
// be read. A file larger than kMaxProfileBytes is a Failure
// (err::kPathFileAccess) that names the file and its size.
std::shared_ptr<const std::string> KnownProfileText(const std::string& path);

// What a writer of this process left in the file, taken while it still
// holds the writers' lock. A file that does not hold as many bytes then
// was written by some program that keeps no lock, and is read anew.
void RememberProfileText(const std::string& path, std::string text);

// The file is read anew at the next read (after a write that failed part
// way).
void ForgetProfileText(const std::string& path);

// For tests: `probe` is called with the path every time a profile file is
// read from the disk, by a reader or a writer; the clock that tells how
// long a file has stood still. Empty functions restore the real ones.
void SetProfileReadProbeForTest(std::function<void(const std::string& path)> probe);
void SetProfileClockForTest(std::function<std::chrono::system_clock::time_point()> clock);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PROFILE_PROFILE_CACHE_H_
