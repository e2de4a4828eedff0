#include "core/raw_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <vector>

#include "core/error_log.h"
#include "core/tag_fields.h"
#include "platform/cp932.h"
#include "platform/error.h"
#include "platform/fd.h"
#include "platform/file_failure.h"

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
// A symbolic link is followed: reading through one makes nothing anywhere.
class RawFile {
 public:
  explicit RawFile(const std::filesystem::path& file)
      : path_(file), fd_(Fd::Open(file, O_RDONLY | O_NONBLOCK)) {
    if (!fd_.valid()) {
      const int e = errno;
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

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  Fd fd_;
};

}  // namespace

struct RawDayFiles::Impl {
  struct Held {
    explicit Held(const std::filesystem::path& path) : file(path) {}
    RawFile file;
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
  const RawFile& ByDay(const std::filesystem::path& folder, DateTime day) {
    const int64_t midnight = DateOnly(day).seconds;
    for (const Held& h : held) {
      if (h.day == midnight && h.folder == folder.native()) return h.file;
    }
    Held& h = ByPath(RawDataFilePath(folder, day));
    h.folder = folder.native();
    h.day = midnight;
    return h.file;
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
    file_ = files != nullptr ? &files->impl_->ByPath(file).file : &own_.emplace(file);
  }
  // The day file of `day` beneath `folder`.
  RawFileFor(const std::filesystem::path& folder, DateTime day, RawDayFiles* files) {
    file_ = files != nullptr ? &files->impl_->ByDay(folder, day)
                             : &own_.emplace(RawDataFilePath(folder, day));
  }
  RawFileFor(const RawFileFor&) = delete;
  RawFileFor& operator=(const RawFileFor&) = delete;

  const RawFile& operator*() const { return *file_; }
  const RawFile* operator->() const { return file_; }

  // Record `record_number` (checked by the caller), its name field and
  // values `first` .. `last`, or nothing when the file holds fewer whole
  // records.
  std::optional<RawRecordPart> ReadPart(int record_number, int first, int last) const;

 private:
  // Fills `part` from record `record_number`: false when the file does not
  // hold the whole record.
  bool Fill(int record_number, RawRecordPart& part) const;

  std::optional<RawFile> own_;
  const RawFile* file_ = nullptr;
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

std::string_view TrimBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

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

// The first record of the previous day's file whose name passes `matches`.
std::optional<RawRecord> FindByName(const RawReaderContext& ctx,
                                    const std::function<bool(std::string_view)>& matches) {
  std::optional<RawRecord> found;
  const RawFileFor file(ctx.program_folder, PreviousDay(ctx), ctx.files);
  ForEachRecordOf(*file, [&](const RawRecordView& record) {
    if (!matches(record.NameField())) return true;
    found.emplace(record);
    return false;
  });
  return found;
}

// The tag's record in the file of `day` at `first` .. `last`, clamped to
// the minutes there are: an index outside them fails when it is used, as
// with a whole record.
std::optional<RawRecordPart> ReadOwnRecord(const RawReaderContext& ctx, DateTime day, int first,
                                           int last) {
  const int max = static_cast<int>(kRawValueCount) - 1;
  first = std::clamp(first, 0, max);
  last = std::clamp(last, first, max);
  CheckRecordNumber(ctx.record_number);
  return RawFileFor(ctx.program_folder, day, ctx.files).ReadPart(ctx.record_number, first, last);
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
  return folder / "LX_RawData" / name;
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
  if (blank == std::string_view::npos) {
    throw Failure(err::kInvalidProcedureCall, ProgramName(),
                  "raw data record name without a blank");
  }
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
  const std::optional<RawRecord> found = FindByName(
      ctx, [&key](std::string_view field) { return RawNameMatchesFirstBlank(field, key); });
  if (!found) return kMissingValue;
  return FirstPresent(found->view(), std::array{1439, 1438, 1437});
}

double RawDataGetPrevCounter(const RawReaderContext& ctx, int16_t p, std::string_view tag_name) {
  const std::string key = RawNameKey(tag_name);
  const int n = ctx.interval_minutes;
  {
    const std::optional<RawRecordPart> today = ReadOwnRecord(ctx, ctx.slot_end, p - n, p - n + 3);
    if (!today || !RawNameMatchesTrimmed(today->NameField(), key)) return kMissingValue;
    if (p != 0) return FirstPresent(*today, std::array{p - n, p - n + 1, p - n + 2, p - n + 3});
  }
  const std::optional<RawRecord> found =
      FindByName(ctx, [&key](std::string_view field) { return RawNameMatchesTrimmed(field, key); });
  if (!found) return kMissingValue;
  return FirstPresent(found->view(), std::array{1440 - n, 1439 - n, 1438 - n});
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
