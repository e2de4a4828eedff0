#include "platform/profile/profile_cache.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

#include "platform/base/error.h"
#include "platform/files/fd.h"

namespace velmori {
namespace {

using Clock = std::chrono::system_clock;

std::function<void(const std::string&)>& ReadProbe() {
  static std::function<void(const std::string&)> probe;
  return probe;
}

std::function<Clock::time_point()>& ClockSeam() {
  static std::function<Clock::time_point()> clock;
  return clock;
}

Clock::time_point ClockNow() { return ClockSeam() ? ClockSeam()() : Clock::now(); }

Clock::time_point TimeOf(const struct timespec& t) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the file is still the one `known` describes, as far as a stat
// can tell.
bool SameFile(const struct stat& known, const struct stat& now) {
  return known.st_dev == now.st_dev && known.st_ino == now.st_ino && known.st_size == now.st_size &&
         SameTime(known.st_mtim, now.st_mtim) && SameTime(known.st_ctim, now.st_ctim);
}

// Whether every write after `read_at` gives the file other times than `st`
// has: its times lie a settle time before it. A time in the future (a
// clock set back, another host's clock) never settles.
bool Settled(const struct stat& st, Clock::time_point read_at) {
  const Clock::time_point last = std::max(TimeOf(st.st_mtim), TimeOf(st.st_ctim));
  return last + kProfileSettleTime <= read_at;
}

struct KnownText {
  struct stat st;
  std::shared_ptr<const std::string> text;
  bool settled;
};

// One map for the process: its threads (a window's and a worker's) read
// the same file.
std::mutex& KnownMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, KnownText>& Known() {
  static std::map<std::string, KnownText> known;
  return known;
}

Failure TooLarge(const std::string& path, off_t size) {
  return Failure(err::kPathFileAccess, "ProfileGetString",
                 path + " is " + std::to_string(size) + " bytes long, more than the " +
                     std::to_string(kMaxProfileBytes) +
                     " bytes a configuration file may hold: it is not read");
}

}  // namespace

ProfileRead ReadProfileFile(const std::string& path, std::string* text, struct stat* st) {
  if (ReadProbe()) ReadProbe()(path);
  Fd fd = Fd::Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd.valid()) {
    return errno == ENOENT || errno == ENOTDIR ? ProfileRead::kMissing : ProfileRead::kUnreadable;
  }
  if (fstat(fd.get(), st) != 0 || !S_ISREG(st->st_mode)) return ProfileRead::kUnreadable;
  if (static_cast<size_t>(st->st_size) > kMaxProfileBytes) return ProfileRead::kTooLarge;
  text->clear();
  // Room for the whole file at once: grown chunk by chunk, a file of a
  // megabyte would be copied over and over.
  text->reserve(static_cast<size_t>(st->st_size) + 1);
  char buf[65536];
  for (;;) {
    size_t got = 0;
    if (ReadAt(fd.get(), buf, sizeof buf, static_cast<off_t>(text->size()), &got) != 0) {
      return ProfileRead::kUnreadable;
    }
    text->append(buf, got);
    // A file that grew while it was read.
    if (text->size() > kMaxProfileBytes) {
      st->st_size = static_cast<off_t>(text->size());
      return ProfileRead::kTooLarge;
    }
    if (got < sizeof buf) return ProfileRead::kRead;
  }
}

std::shared_ptr<const std::string> KnownProfileText(const std::string& path) {
  std::lock_guard<std::mutex> hold(KnownMutex());
  auto& known = Known();
  struct stat now;
  // A link in the file's place is not followed: it reads as a file that
  // cannot be read, as the open below would take it.
  if (lstat(path.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) {
    known.erase(path);
    return nullptr;
  }
  if (static_cast<size_t>(now.st_size) > kMaxProfileBytes) {
    known.erase(path);
    throw TooLarge(path, now.st_size);
  }
  if (auto it = known.find(path);
      it != known.end() && it->second.settled && SameFile(it->second.st, now)) {
    return it->second.text;
  }
  // Taken before the read: a write after it has times from then on.
  const Clock::time_point read_at = ClockNow();
  std::string text;
  struct stat st;
  switch (ReadProfileFile(path, &text, &st)) {
    case ProfileRead::kRead: break;
    case ProfileRead::kTooLarge: known.erase(path); throw TooLarge(path, st.st_size);
    case ProfileRead::kMissing:
    case ProfileRead::kUnreadable: known.erase(path); return nullptr;
  }
  auto kept = std::make_shared<const std::string>(std::move(text));
  known[path] = {st, kept, Settled(st, read_at)};
  return kept;
}

void RememberProfileText(const std::string& path, std::string text) {
  std::lock_guard<std::mutex> hold(KnownMutex());
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<size_t>(st.st_size) != text.size()) {
    Known().erase(path);
    return;
  }
  Known()[path] = {st, std::make_shared<const std::string>(std::move(text)), true};
}

void ForgetProfileText(const std::string& path) {
  std::lock_guard<std::mutex> hold(KnownMutex());
  Known().erase(path);
}

void SetProfileReadProbeForTest(std::function<void(const std::string& path)> probe) {
  ReadProbe() = std::move(probe);
}

void SetProfileClockForTest(std::function<Clock::time_point()> clock) {
  ClockSeam() = std::move(clock);
}

}  // namespace velmori
