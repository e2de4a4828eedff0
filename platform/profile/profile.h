#ifndef VELMORI_PLATFORM_PROFILE_PROFILE_H_
#define VELMORI_PLATFORM_PROFILE_PROFILE_H_

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/profile_cache.h"  // kMaxProfileBytes

namespace velmori {

// The configuration file the plant's software shares: "[section]" lines,
// each followed by "key=value" lines, in code page 932 with CR LF line
// ends. It behaves as the Windows private-profile functions do, because
// the other programs that read and write it expect exactly that:
// - section and key names match without regard to ASCII case;
// - the first matching section, and the first matching key in it, counts;
// - blanks and tabs around names and values are dropped; a value enclosed
//   in one pair of double or single quotes loses them on reading;
// - lines starting with ';', blank lines and any other lines are kept but
//   mean nothing.
// Names and values are UTF-8 here.

// The value of key in section, or default_value (without its trailing
// blanks) when the file, the section or the key is missing. A file that
// cannot be read counts as missing, and so does a symbolic link in its
// place (never followed) or anything but a regular file. The result is
// cut to buffer_size - 1 bytes of code page 932, as a fixed buffer of
// buffer_size bytes would hold it, without splitting a character.
// The file's text is read from the disk once and kept while the file stays
// as it was; platform/profile/profile_cache.h tells how the writes of other
// programs are seen. A file larger than kMaxProfileBytes is a Failure
// (err::kPathFileAccess) that names it and its size.
std::string ProfileGetString(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view default_value,
                             size_t buffer_size = 128);

// Sets key in section to value, making the file, the section (at the end
// of the file) and the key (after the last non-blank line of its section)
// when missing. Every other line is kept as it was; lines end in CR LF.
// The new file replaces the old one by rename, so a reader or a crash sees
// either the old or the new file, never part of one; writers of the same
// file serialize on a lock file beside it, so concurrent writes from
// several processes all survive. A writer waits for that lock about five
// seconds at most. The file keeps the mode and (where the process may give
// files away) the owner it had; a new one, and the lock file, are readable
// and writable by their owner only, since the profile holds passwords.
// False, with the file untouched, when the write is not possible: a
// read-only file (as Windows refuses it), a folder that cannot be written,
// a symbolic link in the file's place (never written through), a file
// larger than kMaxProfileBytes or one the write would make larger, a
// lock that its holder did not give up in time or a lock file that is not
// this account's own, names or a value that the format cannot hold (an
// empty name, a line break, '=' in a key, ']' in a section). The readers
// of this process see the write at once.
bool ProfileWriteString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// How long a writer waits for the writers' lock. Each writer holds it for
// one small read and write, so a wait this long means a holder that does
// not let go (a stuck program, or one that means harm); the write then
// fails rather than stop its program for ever.
inline constexpr std::chrono::milliseconds kProfileLockWait{5000};

struct ProfileEntry {
  std::string_view section;
  std::string_view key;
  std::string_view value;
};

// Sets every entry as ProfileWriteString sets one, in order, under one
// hold of the writers' lock, waited for once (up to `lock_wait`), and
// with one rewrite of the file. For each entry, whether it was written:
// an entry the format cannot hold fails alone; a lock not had in time or a
// file that cannot be written fails them all, the file untouched.
std::vector<bool> ProfileWriteStrings(const std::string& path,
                                      std::span<const ProfileEntry> entries,
                                      std::chrono::milliseconds lock_wait = kProfileLockWait);

// Replaces the whole file with `bytes` (code page 932 as they stand), as a
// writer among the others: a key another program writes at the same
// moment is written before or after it, never lost in between. The file
// is replaced by rename, with its mode and owner or owner-only when new,
// as above. 0 or the errno.
int ProfileReplaceWhole(const std::string& path, std::string_view bytes);

// The same rules on the file's bytes, for tests and for callers that
// already hold the text. All arguments and results are code page 932.

// The value as a reader sees it (trimmed, quotes removed, not cut), or
// nothing when the section or key is missing.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);

// The text with key set to value, as ProfileWriteString writes it.
// Section, key and value must already be valid for the format.
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PROFILE_PROFILE_H_
