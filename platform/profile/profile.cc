#include "platform/profile/profile.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/base/cp932.h"
#include "platform/files/fd.h"
#include "platform/files/owner_only.h"
#include "platform/files/whole_file.h"
#include "platform/profile/profile_cache.h"

namespace velmori {
namespace {

// Bytes below 0x40 are never the second byte of a double-byte character,
// so trimming these from either end of code page 932 text is safe.
constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view TrimLeft(std::string_view s) {
  size_t b = s.find_first_not_of(kBlanks);
  return b == std::string_view::npos ? std::string_view() : s.substr(b);
}

std::string_view TrimRight(std::string_view s) {
  size_t e = s.find_last_not_of(kBlanks);
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

std::string_view Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

unsigned char AsciiLower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// ASCII letters match without regard to case; the second byte of a
// double-byte character is compared exactly, since folding it would make
// different kana and kanji equal.
bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  while (i < a.size()) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    if (IsCp932LeadByte(ca) && i + 1 < a.size()) {
      if (ca != cb || a[i + 1] != b[i + 1]) return false;
      i += 2;
    } else {
      if (AsciiLower(ca) != AsciiLower(cb)) return false;
      ++i;
    }
  }
  return true;
}

enum class LineKind { kOther, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

// One line of the file without its line end.
ParsedLine ParseLine(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty() || t[0] == ';') return {};
  if (t[0] == '[') {
    // The last ']' closes the name; a ']' may also be the second byte of
    // a double-byte character, which does not count.
    size_t close = std::string_view::npos;
    size_t i = 1;
    while (i < t.size()) {
      auto c = static_cast<unsigned char>(t[i]);
      if (IsCp932LeadByte(c) && i + 1 < t.size()) {
        i += 2;
        continue;
      }
      if (c == ']') close = i;
      ++i;
    }
    if (close == std::string_view::npos) return {};
    return {LineKind::kSection, Trim(t.substr(1, close - 1)), {}};
  }
  size_t eq = t.find('=');  // '=' is never part of a double-byte character
  if (eq == std::string_view::npos) return {};
  return {LineKind::kKey, TrimRight(t.substr(0, eq)), TrimLeft(t.substr(eq + 1))};
}

// Walks the lines of a file; the last line may lack its line end, and a
// line may end in LF alone.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  bool Next(std::string_view* line) {
    if (pos_ >= text_.size()) return false;
    size_t nl = text_.find('\n', pos_);
    size_t end = nl == std::string_view::npos ? text_.size() : nl;
    size_t content_end = end;
    if (content_end > pos_ && text_[content_end - 1] == '\r') --content_end;
    *line = text_.substr(pos_, content_end - pos_);
    pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

std::string_view StripQuotes(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

void AppendKeyLine(std::string* out, std::string_view key, std::string_view value) {
  out->append(key);
  out->push_back('=');
  out->append(value);
  out->append("\r\n");
}

bool HasAny(std::string_view s, std::string_view chars) {
  return s.find_first_of(chars) != std::string_view::npos;
}

// Names and values that could not be read back as written (checked on the
// UTF-8 text, where ASCII bytes are always ASCII characters).
bool WritableByFormat(std::string_view section, std::string_view key, std::string_view value) {
  using namespace std::string_view_literals;
  const std::string_view line_breaks = "\r\n\0"sv;
  if (section.empty() || HasAny(section, line_breaks) || HasAny(section, "]")) return false;
  if (key.empty() || HasAny(key, line_breaks) || HasAny(key, "=")) return false;
  if (key.front() == '[' || key.front() == ';') return false;
  return !HasAny(value, line_breaks);
}

void SplitPath(const std::string& path, std::string* dir, std::string* base) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *base = path;
  } else {
    *dir = slash == 0 ? "/" : path.substr(0, slash);
    *base = path.substr(slash + 1);
  }
}

// How often the lock is tried meanwhile: often enough to come in between
// the writes of a program that sets many keys in a row.
constexpr std::chrono::milliseconds kLockRetry{1};

// An exclusive lock on a file beside the profile, held for a whole
// read-modify-write. The lock file itself is never removed: removing it
// would let two writers lock two different files of the same name. It is
// owner-only (a Failure otherwise), so no other account can hold it.
class WriterLock {
 public:
  WriterLock(const std::string& path, std::chrono::milliseconds wait)
      : fd_(OpenOwnerOnlyFile(path, "ProfileWriteString")) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      if (std::chrono::steady_clock::now() >= deadline) return;
      std::this_thread::sleep_for(kLockRetry);
    }
  }

  bool held() const { return held_; }

 private:
  Fd fd_;  // closing it releases the lock
  bool held_ = false;
};

struct ChangedBytes {
  size_t offset = 0;
  size_t size = 0;
};

// The bytes in which `after` differs from `before` when both have one
// length and the differing bytes lie in one sector; none is an empty
// change. Nothing otherwise.
std::optional<ChangedBytes> OneSectorChange(std::string_view before, std::string_view after) {
  if (before.size() != after.size()) return std::nullopt;
  size_t first = 0;
  while (first < before.size() && before[first] == after[first]) ++first;
  if (first == before.size()) return ChangedBytes{};
  size_t last = before.size() - 1;
  while (before[last] == after[last]) --last;
  const size_t sector = static_cast<size_t>(kAtomicSectorBytes);
  if (first / sector != last / sector) return std::nullopt;
  return ChangedBytes{first, last - first + 1};
}

// Writes `text` over the file that was read as `old_text`.
bool WriteText(const std::string& path, const std::string& old_text, const std::string& text,
               const struct stat& read) {
  // A value that keeps its length and changes bytes of one sector only,
  // such as the running flag every program raises and lowers, is written
  // in place. Read while the file was read, it lands in that file or in
  // none (then the whole file is replaced after all).
  // (A missing file reads as empty, which no text of a key has the length of.)
  if (const std::optional<ChangedBytes> change = OneSectorChange(old_text, text)) {
    const int e = OverwriteInPlace(path, read, change->offset,
                                   std::string_view(text).substr(change->offset, change->size));
    if (e != ESTALE) return e == 0;
  }
  // A file without write permission is read-only, as Windows sees it: the
  // write refuses it, though its rename could replace it. A rewrite keeps
  // the file's mode and owner; a new file is owner-only, since the profile
  // holds passwords.
  return WriteFileWhole(path, text, 0600) == 0;
}

// An entry in the file's code page, checked against the format.
struct EncodedEntry {
  size_t index;  // in the caller's entries
  std::string section, key, value;
};

// Sets the entries under one hold of the writers' lock and rewrites the
// file once; each entry's answer in `written`.
void WriteProfile(const std::string& path, std::span<const ProfileEntry> entries,
                  std::chrono::milliseconds lock_wait, std::vector<bool>& written) {
  std::vector<EncodedEntry> encoded;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string_view section = Trim(entries[i].section);
    const std::string_view key = Trim(entries[i].key);
    if (!WritableByFormat(section, key, entries[i].value)) continue;
    try {
      encoded.push_back({i, Utf8ToCp932(section), Utf8ToCp932(key), Utf8ToCp932(entries[i].value)});
    } catch (...) {
      // A text without code page 932 fails alone.
    }
  }
  if (encoded.empty()) return;

  std::string dir, base;
  SplitPath(path, &dir, &base);
  if (base.empty()) return;
  WriterLock lock(dir + "/." + base + ".lock", lock_wait);
  if (!lock.held()) return;

  // A symbolic link in the file's place reads as a file that cannot be
  // read, so it is never written through; a file too large to be read is
  // not rewritten either.
  std::string old_text;
  struct stat read {};
  switch (ReadProfileFile(path, &old_text, &read)) {
    case ProfileRead::kRead: break;
    case ProfileRead::kMissing: old_text.clear(); break;
    case ProfileRead::kUnreadable:
    case ProfileRead::kTooLarge: return;
  }
  std::string text = old_text;
  for (const EncodedEntry& e : encoded) text = SetProfileValue(text, e.section, e.key, e.value);
  // Nor is a file made that the readers would refuse.
  if (text.size() > kMaxProfileBytes) return;
  if (!WriteText(path, old_text, text, read)) {
    ForgetProfileText(path);
    return;
  }
  for (const EncodedEntry& e : encoded) written[e.index] = true;
  RememberProfileText(path, std::move(text));
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  LineReader lines(text);
  std::string_view line;
  bool in_section = false;
  while (lines.Next(&line)) {
    ParsedLine p = ParseLine(line);
    if (p.kind == LineKind::kSection) {
      // Only the first section of the name is searched.
      if (in_section) return std::nullopt;
      in_section = NamesEqual(p.name, section);
    } else if (in_section && p.kind == LineKind::kKey && NamesEqual(p.name, key)) {
      return std::string(StripQuotes(p.value));
    }
  }
  return std::nullopt;
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  std::string out;
  out.reserve(text.size() + section.size() + key.size() + value.size() + 16);
  enum class State { kBefore, kInside, kDone } state = State::kBefore;
  size_t insert_at = 0;  // in out: after the section's last non-blank line

  LineReader lines(text);
  std::string_view line;
  while (lines.Next(&line)) {
    ParsedLine p = ParseLine(line);
    if (state == State::kInside && p.kind == LineKind::kSection) {
      std::string key_line;
      AppendKeyLine(&key_line, key, value);
      out.insert(insert_at, key_line);
      state = State::kDone;
    }
    if (state == State::kBefore && p.kind == LineKind::kSection && NamesEqual(p.name, section)) {
      state = State::kInside;
    } else if (state == State::kInside && p.kind == LineKind::kKey && NamesEqual(p.name, key)) {
      // Keep the line's own spelling and indentation of the key.
      size_t name_end = static_cast<size_t>(p.name.data() + p.name.size() - line.data());
      AppendKeyLine(&out, line.substr(0, name_end), value);
      state = State::kDone;
      continue;
    }
    out.append(line);
    out.append("\r\n");
    if (state == State::kInside && !Trim(line).empty()) insert_at = out.size();
  }

  if (state == State::kInside) {
    std::string key_line;
    AppendKeyLine(&key_line, key, value);
    out.insert(insert_at, key_line);
  } else if (state == State::kBefore) {
    out.push_back('[');
    out.append(section);
    out.append("]\r\n");
    AppendKeyLine(&out, key, value);
  }
  return out;
}

std::string ProfileGetString(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view default_value,
                             size_t buffer_size) {
  std::optional<std::string> value;
  key = Trim(key);
  if (!key.empty()) {
    if (const std::shared_ptr<const std::string> text = KnownProfileText(path)) {
      value = FindProfileValue(*text, Utf8ToCp932(Trim(section)), Utf8ToCp932(key));
    }
  }
  std::string result = value ? std::move(*value) : Utf8ToCp932(TrimRight(default_value));
  const size_t limit = buffer_size == 0 ? 0 : buffer_size - 1;
  result.resize(Cp932PrefixLength(result, limit));
  return Cp932ToUtf8(result);
}

bool ProfileWriteString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  const ProfileEntry entry{section, key, value};
  return ProfileWriteStrings(path, {&entry, 1}, kProfileLockWait)[0];
}

std::vector<bool> ProfileWriteStrings(const std::string& path,
                                      std::span<const ProfileEntry> entries,
                                      std::chrono::milliseconds lock_wait) {
  std::vector<bool> written(entries.size(), false);
  try {
    WriteProfile(path, entries, lock_wait, written);
  } catch (...) {
    // Out of memory or a lock file that is not ours: the caller only
    // learns that the keys were not written.
    std::fill(written.begin(), written.end(), false);
  }
  return written;
}

int ProfileReplaceWhole(const std::string& path, std::string_view bytes) {
  try {
    std::string dir, base;
    SplitPath(path, &dir, &base);
    if (base.empty()) return EISDIR;
    WriterLock lock(dir + "/." + base + ".lock", kProfileLockWait);
    if (!lock.held()) return ENOLCK;
    const int e = WriteFileWhole(path, bytes, 0600);
    if (e == 0) {
      RememberProfileText(path, std::string(bytes));
    } else {
      ForgetProfileText(path);
    }
    return e;
  } catch (...) {
    return ENOLCK;  // a lock file that could not be had
  }
}

}  // namespace velmori
