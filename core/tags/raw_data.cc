#include "core/tags/raw_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <unordered_map>
#include <vector>

#include "core/config/install_names.h"
#include "core/log/error_log.h"
#include "core/tags/tag_fields.h"
#include "platform/base/cp932.h"
#include "platform/base/error.h"
#include "platform/files/fd.h"
#include "platform/files/file_failure.h"
#include "platform/text/blanks.h"

namespace velmori {
namespace {

// Records read per system call when a whole file is scanned: big enough
// that a scan of ten thousand records takes a few hundred reads, small
// enough to stay well below a megabyte.
constexpr size_t kScanBlockRecords = 32;

// A record's name field and its window are read in one call when they lie
// within this many bytes from the record's start (the early minutes of
// the day): copying the minutes between them costs less than a second
// system call up to about this span, and more beyond it.
constexpr size_t kOneReadSpan = 3072;

[[noreturn]] void ThrowNotFound(const std::filesystem::path& file, std::string_view why = "") {
  throw Failure(err::kFileNotFound, ProgramName(),
                "raw data file not found: " + file.string() + std::string(why));
}

// A day file opened read-only, closed on every way out of a reader. Only a
// regular file is one: anything else in its place (a FIFO, a device, a
// folder) is a file that is not there, and the open never waits on it.
// So is a symbolic link: the engine's account writes the folder, and a
// link of its making would have this account read a file it may not.
class RawFile {
 public:
  explicit RawFile(const std::filesystem::path& file)
      : path_(file), fd_(Fd::Open(file, O_RDONLY | O_NONBLOCK | O_NOFOLLOW)) {
    if (!fd_.valid()) {
      const int e = errno;
      if (e == ELOOP) ThrowNotFound(file, " (a symbolic link, which is not followed)");
      // ENXIO: a socket, or a device without its driver.
      if (e == ENOENT || e == ENOTDIR || e == ENXIO) ThrowNotFound(file);
      throw FileFailure(ProgramName(), "cannot open the raw data file", file, e);
    }
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) {
      throw FileFailure(ProgramName(), "cannot open the raw data file", file, errno);
    }
    // O_NONBLOCK means nothing to a regular file's reads.
    if (!S_ISREG(st.st_mode)) ThrowNotFound(file, " (not a regular file)");
  }

  // Reads up to `size` bytes at `offset`; fewer only at the end of the file.
  size_t ReadAt(char* buffer, size_t size, off_t offset) const {
    size_t got = 0;
    if (const int e = velmori::ReadAt(fd_.get(), buffer, size, offset, &got); e != 0) {
      throw FileFailure(ProgramName(), "cannot read the raw data file", path_, e);
    }
    return got;
  }

  // The file's size now. A seek to the end tells it with less work than a
  // whole fstat; the position it leaves is used by nothing, as every read
  // says where it reads.
  off_t Size() const {
    const off_t size = ::lseek(fd_.get(), 0, SEEK_END);
    if (size < 0) throw FileFailure(ProgramName(), "cannot read the raw data file", path_, errno);
    return size;
  }

  // The file's size and time of last change: what tells whether it has
  // changed since a search read its names.
  struct Stamp {
    off_t size = -1;
    timespec changed{};
    bool operator==(const Stamp& o) const {
      return size == o.size && changed.tv_sec == o.changed.tv_sec &&
             changed.tv_nsec == o.changed.tv_nsec;
    }
  };
  Stamp Now() const {
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) {
      throw FileFailure(ProgramName(), "cannot read the raw data file", path_, errno);
    }
    return {st.st_size, st.st_mtim};
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  Fd fd_;
};

[[noreturn]] void ThrowNameWithoutBlank() {
  throw Failure(err::kInvalidProcedureCall, ProgramName(), "raw data record name without a blank");
}

// What the searches by name have read of a file's names: the first record
// of each name in either form, as far as a search had to read. A search
// reads the name fields alone, where the record size puts them, up to the
// most records a day file holds, and goes on where the last one stopped,
// so a file held through a run has its names read once however many tags
// look for theirs, and a file far larger than any day file costs no more
// than the largest one. A file that changed since (its size or time of
// change) is read anew.
class RawNameIndex {
 public:
  // The first record (from 1) whose name passes the test of `form`, as
  // the records are read in file order; 0 when no whole record does. The
  // first-blank test fails at a name field without a blank, so a search in
  // that form fails when it meets one before the match.
  int Find(const RawFile& file, std::string_view key, RawNameForm form) {
    if (const RawFile::Stamp now = file.Now(); now != stamp_) Forget(now);
    for (;;) {
      const auto it = first_.find(key);
      const int found = it == first_.end()                 ? 0
                        : form == RawNameForm::kFirstBlank ? it->second.first_blank
                                                           : it->second.trimmed;
      if (form == RawNameForm::kFirstBlank && without_blank_ != 0 &&
          (found == 0 || without_blank_ < found)) {
        ThrowNameWithoutBlank();
      }
      if (found != 0) return found;
      if (!ReadName(file)) return 0;
    }
  }

  // Read anew at the next search: the file changed under a record found.
  void Forget() { Forget({}); }

 private:
  struct FirstOf {
    int first_blank = 0;
    int trimmed = 0;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  void Forget(const RawFile::Stamp& now) {
    first_.clear();
    read_ = 0;
    whole_ = 0;
    without_blank_ = 0;
    stamp_ = now;
  }

  // Reads the name field of the next record: false at the end of the
  // whole records.
  bool ReadName(const RawFile& file) {
    if (read_ == whole_) {
      whole_ = std::min(file.Size() / static_cast<off_t>(kRawRecordSize),
                        static_cast<off_t>(kMaxRawRecords));
      if (read_ == whole_) return false;
    }
    std::array<char, kRawNameSize> field;
    if (file.ReadAt(field.data(), field.size(), read_ * static_cast<off_t>(kRawRecordSize)) <
        field.size()) {
      return false;  // cut meanwhile
    }
    const int record = static_cast<int>(++read_);
    const std::string_view name(field.data(), field.size());
    Note(TrimBlanks(name), record, &FirstOf::trimmed);
    // A blank byte is never the second byte of a double-byte character.
    if (const size_t blank = name.find(' '); blank != std::string_view::npos) {
      Note(name.substr(0, blank), record, &FirstOf::first_blank);
    } else if (without_blank_ == 0) {
      without_blank_ = record;
    }
    return true;
  }

  void Note(std::string_view key, int record, int FirstOf::*form) {
    auto it = first_.find(key);
    if (it == first_.end()) it = first_.emplace(std::string(key), FirstOf{}).first;
    if (it->second.*form == 0) it->second.*form = record;
  }

  std::unordered_map<std::string, FirstOf, KeyHash, std::equal_to<>> first_;
  off_t read_ = 0;   // name fields read: records 1 .. read_
  off_t whole_ = 0;  // whole records when last looked, up to kMaxRawRecords
  // The first record whose name field has no blank; 0: none read yet.
  int without_blank_ = 0;
  RawFile::Stamp stamp_;
};

}  // namespace

struct RawDayFiles::Impl {
  struct Held {
    explicit Held(const std::filesystem::path& path) : file(path) {}
    RawFile file;
    RawNameIndex names;
    // The folder and day (midnight) whose file this is, once a reader
    // asked for it by them; day -1: not yet.
    std::string folder;
    int64_t day = -1;
  };

  // The held file at `path`, opened now when it is not held yet.
  Held& ByPath(const std::filesystem::path& path) {
    for (Held& h : held) {
      if (h.file.path().native() == path.native()) return h;
    }
    return held.emplace_back(path);
  }

  // The held file of `day` beneath `folder`: once found, found again
  // without building its path.
  Held& ByDay(const std::filesystem::path& folder, DateTime day) {
    const int64_t midnight = DateOnly(day).seconds;
    for (Held& h : held) {
      if (h.day == midnight && h.folder == folder.native()) return h;
    }
    Held& h = ByPath(RawDataFilePath(folder, day));
    h.folder = folder.native();
    h.day = midnight;
    return h;
  }

  // A run holds one or two files (today's and, at midnight, the previous
  // day's), so a list searched in order is enough; a list, as the readers
  // hold on to a file while another is added.
  std::list<Held> held;
};

RawDayFiles::RawDayFiles() : impl_(std::make_unique<Impl>()) {}
RawDayFiles::~RawDayFiles() = default;

// The file a read goes to: the run's open one (opened now when it is not
// yet), or one of its own for this read.
class RawFileFor {
 public:
  RawFileFor(const std::filesystem::path& file, RawDayFiles* files) {
    if (files != nullptr) {
      Hold(files->impl_->ByPath(file));
    } else {
      file_ = &own_.emplace(file);
    }
  }
  // The day file of `day` beneath `folder`.
  RawFileFor(const std::filesystem::path& folder, DateTime day, RawDayFiles* files) {
    if (files != nullptr) {
      Hold(files->impl_->ByDay(folder, day));
    } else {
      file_ = &own_.emplace(RawDataFilePath(folder, day));
    }
  }
  RawFileFor(const RawFileFor&) = delete;
  RawFileFor& operator=(const RawFileFor&) = delete;

  const RawFile& operator*() const { return *file_; }
  const RawFile* operator->() const { return file_; }

  // Record `record_number` (checked by the caller), its name field and
  // values `first` .. `last`, or nothing when the file holds fewer whole
  // records.
  std::optional<RawRecordPart> ReadPart(int record_number, int first, int last) const;

  // What the searches by name read of the file: the held file's, kept for
  // the run, or this read's own.
  RawNameIndex& names() const { return *names_; }

 private:
  void Hold(RawDayFiles::Impl::Held& held) {
    file_ = &held.file;
    names_ = &held.names;
  }

  // Fills `part` from record `record_number`: false when the file does not
  // hold the whole record.
  bool Fill(int record_number, RawRecordPart& part) const;

  std::optional<RawFile> own_;
  const RawFile* file_ = nullptr;
  mutable RawNameIndex own_names_;
  RawNameIndex* names_ = &own_names_;
};

std::optional<RawRecordPart> RawFileFor::ReadPart(int record_number, int first, int last) const {
  if (first < 0 || last < first || last >= static_cast<int>(kRawValueCount)) {
    throw Failure(err::kInvalidProcedureCall, ProgramName(),
                  "bad raw data minutes " + std::to_string(first) + " .. " + std::to_string(last));
  }
  std::optional<RawRecordPart> part(std::in_place);
  part->first_ = first;
  part->count_ = last - first + 1;
  if (part->count_ > RawRecordPart::kHeldValues) {
    part->more_.resize(static_cast<size_t>(part->count_));
  }
  if (!Fill(record_number, *part)) part.reset();
  return part;
}

bool RawFileFor::Fill(int record_number, RawRecordPart& part) const {
  char* name = part.name_.data();
  char* values = reinterpret_cast<char*>(part.values());
  const off_t start = static_cast<off_t>(record_number - 1) * static_cast<off_t>(kRawRecordSize);
  const size_t skipped = sizeof(double) * static_cast<size_t>(part.first_);
  const size_t value_bytes = sizeof(double) * static_cast<size_t>(part.count_);
  const size_t span = kRawNameSize + skipped + value_bytes;
  if (span <= kOneReadSpan) {
    std::array<char, kOneReadSpan> bytes;
    if (file_->ReadAt(bytes.data(), span, start) < span) return false;
    std::memcpy(name, bytes.data(), kRawNameSize);
    std::memcpy(values, bytes.data() + kRawNameSize + skipped, value_bytes);
  } else {
    if (file_->ReadAt(name, kRawNameSize, start) < kRawNameSize) return false;
    if (file_->ReadAt(values, value_bytes, start + static_cast<off_t>(kRawNameSize + skipped)) <
        value_bytes) {
      return false;
    }
  }
  // Read after the parts, so a record cut meanwhile is not taken for whole.
  return file_->Size() >= start + static_cast<off_t>(kRawRecordSize);
}

namespace {

constexpr std::string_view kBlank = " ";

DateTime PreviousDay(const RawReaderContext& ctx) { return AddDays(DateOnly(ctx.slot_end), -1); }

void CheckRecordNumber(int record_number) {
  if (record_number < 1) {
    throw Failure(err::kInvalidProcedureCall, ProgramName(),
                  "bad raw data record number " + std::to_string(record_number));
  }
}

// The first of `indexes` whose value is not missing, tried in order; an
// index is only touched when the ones before it were missing, so a
// fallback that is never needed cannot fail.
template <typename Record, size_t K>
double FirstPresent(const Record& record, const std::array<int, K>& indexes) {
  for (int i : indexes) {
    const double v = record.Value(i);
    if (v != kMissingValue) return v;
  }
  return kMissingValue;
}

void ForEachRecordOf(const RawFile& f, const std::function<bool(const RawRecordView&)>& visit) {
  std::vector<char> block(kScanBlockRecords * kRawRecordSize);
  off_t offset = 0;
  for (;;) {
    const size_t got = f.ReadAt(block.data(), block.size(), offset);
    const size_t whole = got / kRawRecordSize;
    for (size_t i = 0; i < whole; ++i) {
      if (!visit(RawRecordView(block.data() + i * kRawRecordSize))) return;
    }
    if (got < block.size()) return;
    offset += static_cast<off_t>(got);
  }
}

bool NameMatches(std::string_view name_field, std::string_view key, RawNameForm form) {
  return form == RawNameForm::kFirstBlank ? RawNameMatchesFirstBlank(name_field, key)
                                          : RawNameMatchesTrimmed(name_field, key);
}

// Minutes `first` .. `last` clamped to those there are: an index outside
// them fails when it is used, as with a whole record.
struct Minutes {
  int first;
  int last;
};
Minutes Clamped(int first, int last) {
  const int max = static_cast<int>(kRawValueCount) - 1;
  first = std::clamp(first, 0, max);
  return {first, std::clamp(last, first, max)};
}

// The first record of `file` whose name passes the test of `form`. The
// record found is read with its name, which is tested again: when the file
// was rewritten in place since its names were read, it is searched anew.
std::optional<RawRecordPart> FindRecordPart(const RawFileFor& file, std::string_view key,
                                            RawNameForm form, int first, int last) {
  const Minutes m = Clamped(first, last);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int record = file.names().Find(*file, key, form);
    if (record == 0) return std::nullopt;
    std::optional<RawRecordPart> part = file.ReadPart(record, m.first, m.last);
    if (part && NameMatches(part->NameField(), key, form)) return part;
    file.names().Forget();
  }
  return std::nullopt;  // changing while it is read
}

// The tag's record in the file of `day` at `first` .. `last`, clamped.
std::optional<RawRecordPart> ReadOwnRecord(const RawReaderContext& ctx, DateTime day, int first,
                                           int last) {
  const Minutes m = Clamped(first, last);
  CheckRecordNumber(ctx.record_number);
  return RawFileFor(ctx.program_folder, day, ctx.files)
      .ReadPart(ctx.record_number, m.first, m.last);
}

// The count and statistic window: the record at the tag's number, today's
// file or, at midnight, the previous day's; nothing when the record is
// missing or belongs to another tag.
struct Window {
  std::optional<RawRecordPart> record;
  int start = 0;
};

Window ReadWindow(const RawReaderContext& ctx, int16_t p, std::string_view tag_name) {
  const int n = ctx.interval_minutes;
  const int start = p != 0 ? p - n : 1440 - n;
  Window w{ReadOwnRecord(ctx, p != 0 ? ctx.slot_end : PreviousDay(ctx), start, start + n - 1),
           start};
  if (w.record && !RawNameMatchesFirstBlank(w.record->NameField(), RawNameKey(tag_name))) {
    w.record.reset();
  }
  return w;
}

template <typename Record>
double WindowCount(const Record& record, int first, int last) {
  int count = 0;
  for (int i = first; i <= last; ++i) {
    const double v = record.Value(i);
    if (v != kMissingValue && v != 0) ++count;
  }
  return count;
}

template <typename Record>
double WindowStat(const Record& record, int first, int last, int mode) {
  int count = 0;
  double sum = 0;
  double largest = 0;
  double smallest = 0;
  for (int i = first; i <= last; ++i) {
    const double v = record.Value(i);
    if (v == kMissingValue) continue;
    if (count == 0 || v > largest) largest = v;
    if (count == 0 || v < smallest) smallest = v;
    sum += v;
    ++count;
  }
  if (count == 0) return kMissingValue;
  switch (mode) {
    case kRawAverage: return sum / count;
    case kRawMaximum: return largest;
    case kRawMinimum: return smallest;
    case kRawSum: return sum;
    default: return kMissingValue;
  }
}

[[noreturn]] void MinuteOutOfRange(int index) {
  throw Failure(err::kSubscriptOutOfRange, ProgramName(),
                "raw data minute index out of range: " + std::to_string(index));
}

}  // namespace

std::filesystem::path RawDataFilePath(const std::filesystem::path& folder, DateTime day) {
  const CivilTime c = ToCivil(day);
  char name[16];
  std::snprintf(name, sizeof name, "%04d%02d%02d.dat", c.year, c.month, c.day);
  return folder / install::kRawDataFolder / name;
}

double RawRecordView::Value(int index) const {
  if (index < 0 || index >= static_cast<int>(kRawValueCount)) MinuteOutOfRange(index);
  double v;
  std::memcpy(&v, bytes_ + kRawNameSize + sizeof(double) * static_cast<size_t>(index), sizeof v);
  return v;
}

std::array<double, kRawValueCount> RawRecordView::Values() const {
  std::array<double, kRawValueCount> values;
  std::memcpy(values.data(), bytes_ + kRawNameSize, sizeof(double) * kRawValueCount);
  return values;
}

RawRecord::RawRecord(const RawRecordView& view) {
  std::memcpy(bytes_.data(), view.data(), kRawRecordSize);
}

void RawRecordPart::NotRead(int index) {
  if (index < 0 || index >= static_cast<int>(kRawValueCount)) MinuteOutOfRange(index);
  throw Failure(err::kInvalidProcedureCall, ProgramName(),
                "raw data minute " + std::to_string(index) + " was not read");
}

std::optional<RawRecordPart> ReadRawRecordPart(const std::filesystem::path& file, int record_number,
                                               int first, int last, RawDayFiles* files) {
  CheckRecordNumber(record_number);
  return RawFileFor(file, files).ReadPart(record_number, first, last);
}

std::optional<RawRecordPart> FindRawRecordPart(const std::filesystem::path& file,
                                               std::string_view key, RawNameForm form, int first,
                                               int last, RawDayFiles* files) {
  return FindRecordPart(RawFileFor(file, files), key, form, first, last);
}

std::optional<RawRecord> ReadRawRecord(const std::filesystem::path& file, int record_number) {
  CheckRecordNumber(record_number);
  const RawFile f(file);
  RawRecord record;
  const off_t offset = static_cast<off_t>(record_number - 1) * static_cast<off_t>(kRawRecordSize);
  if (f.ReadAt(record.data(), kRawRecordSize, offset) < kRawRecordSize) return std::nullopt;
  return record;
}

void ForEachRawRecord(const std::filesystem::path& file,
                      const std::function<bool(const RawRecordView&)>& visit) {
  ForEachRecordOf(RawFile(file), visit);
}

size_t RawRecordCount(const std::filesystem::path& file) {
  size_t count = 0;
  ForEachRawRecord(file, [&count](const RawRecordView&) {
    ++count;
    return true;
  });
  return count;
}

std::string RawNameKey(std::string_view tag_name_utf8) {
  return Utf8ToCp932(TrimBlanks(tag_name_utf8));
}

bool RawNameMatchesFirstBlank(std::string_view name_field, std::string_view key) {
  // A blank byte is never the second byte of a double-byte character, so
  // looking for it byte by byte is safe in code page 932.
  const size_t blank = name_field.find(kBlank);
  if (blank == std::string_view::npos) ThrowNameWithoutBlank();
  return name_field.substr(0, blank) == key;
}

bool RawNameMatchesTrimmed(std::string_view name_field, std::string_view key) {
  return TrimBlanks(name_field) == key;
}

double RawWindowCount(const RawRecordView& record, int first, int last) {
  return WindowCount(record, first, last);
}

double RawWindowStat(const RawRecordView& record, int first, int last, int mode) {
  return WindowStat(record, first, last, mode);
}

double RawWindowCount(const RawRecordPart& record, int first, int last) {
  return WindowCount(record, first, last);
}

double RawWindowStat(const RawRecordPart& record, int first, int last, int mode) {
  return WindowStat(record, first, last, mode);
}

double RawDataGetCount(const RawReaderContext& ctx, int16_t p, std::string_view tag_name) {
  const Window w = ReadWindow(ctx, p, tag_name);
  if (!w.record) return kMissingValue;
  return RawWindowCount(*w.record, w.start, w.start + ctx.interval_minutes - 1);
}

double RawDataGetStat(const RawReaderContext& ctx, int16_t p, std::string_view tag_name, int mode) {
  const Window w = ReadWindow(ctx, p, tag_name);
  if (!w.record) return kMissingValue;
  return RawWindowStat(*w.record, w.start, w.start + ctx.interval_minutes - 1, mode);
}

double RawDataGetInstant(const RawReaderContext& ctx, int16_t p, std::string_view tag_name) {
  const std::string key = RawNameKey(tag_name);
  {
    const std::optional<RawRecordPart> today = ReadOwnRecord(ctx, ctx.slot_end, p - 3, p);
    if (!today || !RawNameMatchesFirstBlank(today->NameField(), key)) return kMissingValue;
    const double v = today->Value(p);
    if (v != kMissingValue) return v;
    if (p != 0) return FirstPresent(*today, std::array{p - 1, p - 2, p - 3});
  }
  // Midnight: the record numbers of yesterday's file may differ, so the
  // tag is looked for by name.
  const std::optional<RawRecordPart> found =
      FindRecordPart(RawFileFor(ctx.program_folder, PreviousDay(ctx), ctx.files), key,
                     RawNameForm::kFirstBlank, 1437, 1439);
  if (!found) return kMissingValue;
  return FirstPresent(*found, std::array{1439, 1438, 1437});
}

double RawDataGetPrevCounter(const RawReaderContext& ctx, int16_t p, std::string_view tag_name) {
  const std::string key = RawNameKey(tag_name);
  const int n = ctx.interval_minutes;
  {
    const std::optional<RawRecordPart> today = ReadOwnRecord(ctx, ctx.slot_end, p - n, p - n + 3);
    if (!today || !RawNameMatchesTrimmed(today->NameField(), key)) return kMissingValue;
    if (p != 0) return FirstPresent(*today, std::array{p - n, p - n + 1, p - n + 2, p - n + 3});
  }
  const std::optional<RawRecordPart> found =
      FindRecordPart(RawFileFor(ctx.program_folder, PreviousDay(ctx), ctx.files), key,
                     RawNameForm::kTrimmed, 1438 - n, 1440 - n);
  if (!found) return kMissingValue;
  return FirstPresent(*found, std::array{1440 - n, 1439 - n, 1438 - n});
}

int16_t RawSlotMinuteIndex(const RawReaderContext& ctx) {
  const CivilTime c = ToCivil(ctx.slot_end);
  if (ctx.interval_minutes == 60) return static_cast<int16_t>(c.hour * 60);
  return static_cast<int16_t>(c.hour * 60 + c.minute);
}

std::string_view RawDataGetValueFailureMessage(int interval_minutes) {
  switch (interval_minutes) {
    case 5: return "fivecount RawDataGetValueエラー発生";
    case 30: return "halfcount RawDataGetValueエラー発生";
    default: return "集計 RawDataGetValueエラー発生";
  }
}

RawValue RawValueByCollectionKind(int16_t tag_kind, int16_t collection_kind,
                                  const RawKindReaders& readers, std::string_view failure_message) {
  // A record number past the end of the file is no failure and writes no
  // line: it is the normal state between tags being added to the master
  // and the engine writing their records.
  RawValue result;
  try {
    double v;
    switch (collection_kind) {
      case kRawAverage:
      case kRawMaximum:
      case kRawMinimum: v = readers.stat(collection_kind); break;
      case kRawSum: v = tag_kind == kRunTimeTag ? readers.count() : readers.stat(kRawSum); break;
      default: v = readers.instant(); break;
    }
    result.value = v;
    result.missing = v == kMissingValue;
  } catch (const Failure&) {
    WriteErrorLog(failure_message, "", kErrorLogIndex);
    result.missing = true;
  }
  return result;
}

RawValue RawDataGetValue(const RawReaderContext& ctx, int16_t tag_kind, int16_t collection_kind,
                         std::string_view tag_name, std::string_view failure_message) {
  // The minute is found inside the reader, where a failure is caught.
  return RawValueByCollectionKind(
      tag_kind, collection_kind,
      {.stat =
           [&](int mode) { return RawDataGetStat(ctx, RawSlotMinuteIndex(ctx), tag_name, mode); },
       .count = [&] { return RawDataGetCount(ctx, RawSlotMinuteIndex(ctx), tag_name); },
       .instant = [&] { return RawDataGetInstant(ctx, RawSlotMinuteIndex(ctx), tag_name); }},
      failure_message);
}

}  // namespace velmori
