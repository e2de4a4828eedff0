#ifndef VELMORI_CORE_TAGS_RAW_DATA_H_
#define VELMORI_CORE_TAGS_RAW_DATA_H_

// The collection engine's day files LX_RawData/yyyymmdd.dat and the minute
// readers the aggregation programs take their values from.
//
// A day file has no header: record n (from 1) of the n-th collected tag
// lies at (n - 1) * kRawRecordSize. A record is the tag name in code page
// 932 padded with blanks to 255 bytes, then 1441 little-endian doubles,
// value i being the reading of minute i of the day (index 1440 belongs to
// no minute). A minute without a reading holds kMissingValue.
//
// The engine writes the file while the readers run, so every reader reads
// only what it needs (the name field and the minutes of its window) as the
// file holds it at that moment; no value read is kept from one call to the
// next. A run keeps its files open (RawDayFiles), and with them where the
// names its searches by name met lie; without them each reader opens and
// closes the file itself. Only whole records count: a file cut in the
// middle of a record has as many records as it has whole ones.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tags/tag_codes.h"
#include "platform/text/datetime.h"

namespace velmori {

static_assert(std::endian::native == std::endian::little,
              "raw data values are read as the file stores them: little-endian");

constexpr double kMissingValue = -999.0;
constexpr size_t kRawNameSize = 255;
constexpr size_t kRawValueCount = 1441;
constexpr size_t kRawRecordSize = kRawNameSize + sizeof(double) * kRawValueCount;
static_assert(kRawRecordSize == 11783);
// A day file holds at most this many records, the tag master at most this
// many rows: records and tags are numbered in 16 bits. A record past it
// belongs to no tag, and a search by name does not read so far.
constexpr size_t kMaxRawRecords = 32767;

// LX_RawData/yyyymmdd.dat beneath `folder` for the calendar day of `day`.
std::filesystem::path RawDataFilePath(const std::filesystem::path& folder, DateTime day);

// A record's bytes as they lie in the file; the bytes must outlive it.
class RawRecordView {
 public:
  explicit RawRecordView(const char* bytes) : bytes_(bytes) {}

  // The 255 bytes of the name field, code page 932, blanks included.
  std::string_view NameField() const { return std::string_view(bytes_, kRawNameSize); }
  // Value `index`, 0 to 1440; any other index is a Failure
  // (err::kSubscriptOutOfRange), which is how a window reaching before
  // minute 0 shows.
  double Value(int index) const;
  std::array<double, kRawValueCount> Values() const;
  // All kRawRecordSize bytes.
  const char* data() const { return bytes_; }

 private:
  const char* bytes_;
};

// One record copied out of a file.
class RawRecord {
 public:
  RawRecord() = default;
  explicit RawRecord(const RawRecordView& view);

  RawRecordView view() const { return RawRecordView(bytes_.data()); }
  char* data() { return bytes_.data(); }

 private:
  std::array<char, kRawRecordSize> bytes_{};
};

class RawDayFiles;
class RawFileFor;

// The name field and the values `first` .. `last` of one record: what a
// reader of a window of minutes needs of it.
class RawRecordPart {
 public:
  std::string_view NameField() const { return std::string_view(name_.data(), kRawNameSize); }
  // Value `index`, as RawRecordView::Value; an index between 0 and 1440
  // that was not read is a Failure (err::kInvalidProcedureCall). Inline:
  // the window statistics take every value of a tag's window through it.
  double Value(int index) const {
    if (index < first_ || index >= first_ + count_) NotRead(index);
    return values()[index - first_];
  }

 private:
  friend class RawFileFor;
  [[noreturn]] static void NotRead(int index);
  // A reader's window is at most an hour, kept here rather than on the
  // heap, as a part is read for every tag of a run; a wider part keeps
  // its values in more_.
  static constexpr int kHeldValues = 60;
  double* values() { return count_ <= kHeldValues ? held_.data() : more_.data(); }
  const double* values() const { return count_ <= kHeldValues ? held_.data() : more_.data(); }

  std::array<char, kRawNameSize> name_{};
  // The minutes read, always within 0 .. 1440.
  int first_ = 0;
  int count_ = 0;
  std::array<double, kHeldValues> held_{};
  std::vector<double> more_;
};

// Day files kept open through a run: each is opened at its first read and
// closed with this object, so a run opens a file once, not once per tag,
// and the readers find a day's file again by its folder and day without
// naming it anew. Every read still sees what the file holds at that moment
// (a file put in place of it meanwhile is not seen). A file that cannot be
// opened is tried again at the next read. What the searches by name read
// of a file's names is kept with it until the file changes, so a run reads
// the names of the previous day's file once, not once per tag.
class RawDayFiles {
 public:
  RawDayFiles();
  ~RawDayFiles();
  RawDayFiles(const RawDayFiles&) = delete;
  RawDayFiles& operator=(const RawDayFiles&) = delete;

 private:
  friend class RawFileFor;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Record `record_number` (from 1) of `file`, its name field and values
// `first` .. `last` (0 <= first <= last <= 1440), or nothing when the file
// holds fewer whole records. `files`: the run's open files, or null to open
// and close the file for this read. Failures as for ReadRawRecord, and
// minutes outside those bounds (err::kInvalidProcedureCall).
std::optional<RawRecordPart> ReadRawRecordPart(const std::filesystem::path& file, int record_number,
                                               int first, int last, RawDayFiles* files = nullptr);

// Record `record_number` (from 1) of `file`, or nothing when the file holds
// fewer whole records. Failures: the file does not exist or is no regular
// file, such as a FIFO that would never answer (err::kFileNotFound), cannot
// be opened or read (err::kPermissionDenied,
// err::kPathFileAccess), a record number below 1 (err::kInvalidProcedureCall).
std::optional<RawRecord> ReadRawRecord(const std::filesystem::path& file, int record_number);

// How a record's name is compared with a tag's (RawNameMatchesFirstBlank,
// RawNameMatchesTrimmed).
enum class RawNameForm { kFirstBlank, kTrimmed };

// The first whole record of `file`, in file order and among its first
// kMaxRawRecords, whose name passes the test of `form` against `key` (from
// RawNameKey): its name field and values `first` .. `last` (clamped to
// 0 .. 1440, so an index outside them fails when it is used), or nothing
// when no record matches. The search reads the name fields alone.
// `files`: the run's open files, which keep what the search read for the
// next one. Failures as for ReadRawRecord, and in the first-blank form a
// name field without a blank met before the match
// (err::kInvalidProcedureCall).
std::optional<RawRecordPart> FindRawRecordPart(const std::filesystem::path& file,
                                               std::string_view key, RawNameForm form, int first,
                                               int last, RawDayFiles* files = nullptr);

// Hands the whole records of `file` to `visit` in file order until it
// returns false. The file is read in large blocks, so a scan of a big file
// costs few system calls. Failures as for ReadRawRecord.
void ForEachRawRecord(const std::filesystem::path& file,
                      const std::function<bool(const RawRecordView&)>& visit);

// The number of whole records of `file`. Failures as for ReadRawRecord.
size_t RawRecordCount(const std::filesystem::path& file);

// The form in which a tag name is compared with a name field: without the
// blanks around it, in code page 932.
std::string RawNameKey(std::string_view tag_name_utf8);

// Name tests against a key from RawNameKey. First-blank form: the field up
// to its first blank equals the key, so a key holding a blank never
// matches; a field without any blank is a Failure (err::kInvalidProcedureCall).
bool RawNameMatchesFirstBlank(std::string_view name_field, std::string_view key);
// Trimmed form: the field without its surrounding blanks equals the key.
bool RawNameMatchesTrimmed(std::string_view name_field, std::string_view key);

// What a reader needs besides its arguments. The calendar day of slot_end
// names today's file, the day before it the previous day's file.
struct RawReaderContext {
  std::filesystem::path program_folder;
  DateTime slot_end;
  int16_t record_number = 1;  // the tag's record in today's file
  int interval_minutes = 60;  // N: 60, 30 or 5
  // The run's open day files; null: each read opens its file.
  RawDayFiles* files = nullptr;
};

// The readers. p is the minute of the day at which the interval ends; p = 0
// means the slot ends at midnight and the interval lies at the end of the
// previous day. A record of another tag, a record number past the last
// whole record and a window without readings give kMissingValue. Failures
// (thrown, never handled here): a day file that does not exist, a name
// field without a blank in the first-blank test, a window or fallback
// reaching before minute 0 (p between 1 and N - 1).

// Minutes p - N .. p - 1 (p = 0: 1440 - N .. 1439 of the previous day's
// file, same record number) whose reading is neither missing nor 0.
double RawDataGetCount(const RawReaderContext& ctx, int16_t p, std::string_view tag_name);

// Average, maximum, minimum or sum (a CollectionKind from kRawAverage to
// kRawSum) of the readings of the same window.
double RawDataGetStat(const RawReaderContext& ctx, int16_t p, std::string_view tag_name, int mode);

// The reading at p, else p - 1, p - 2, p - 3. At p = 0 the fallback is
// minute 1439, 1438, 1437 of the first record of the previous day's file
// whose name matches (first-blank form, FindRawRecordPart: with the run's
// files the search reads that file's names once for every tag).
double RawDataGetInstant(const RawReaderContext& ctx, int16_t p, std::string_view tag_name);

// A counter's reading at the start of the interval ending at p: p - N, else
// the three minutes after it. At p = 0: 1440 - N, else 1439 - N, 1438 - N of
// the first record of the previous day's file whose name matches, found as
// for the instant reading. Names are compared in the trimmed form here.
double RawDataGetPrevCounter(const RawReaderContext& ctx, int16_t p, std::string_view tag_name);

// The count of running minutes (neither missing nor 0) and the statistic
// of the readings among the values first .. last of one record; every
// reader of a window of minutes comes down to these two.
double RawWindowCount(const RawRecordView& record, int first, int last);
double RawWindowStat(const RawRecordView& record, int first, int last, int mode);
double RawWindowCount(const RawRecordPart& record, int first, int last);
double RawWindowStat(const RawRecordPart& record, int first, int last, int mode);

struct RawValue {
  bool missing = true;
  double value = kMissingValue;
};

// The minute index at which a slot read through RawDataGetValue ends: the
// hour of slot_end times 60 for hourly aggregation (only the hour of its
// slot end counts), the minute of the day of slot_end for the interval
// programs.
int16_t RawSlotMinuteIndex(const RawReaderContext& ctx);

// The failure line RawDataGetValue writes, by the program's interval.
std::string_view RawDataGetValueFailureMessage(int interval_minutes);

// The readers a tag's value may come from; which one is asked is the tag's
// kind of collection.
struct RawKindReaders {
  std::function<double(int mode)> stat;  // a statistic, kRawAverage .. kRawSum
  std::function<double()> count;         // the running minutes
  std::function<double()> instant;       // the reading at the slot's minute
};

// The reader a tag's kind of collection asks for: kRawAverage, kRawMaximum
// and kRawMinimum their statistic, kRawSum the count for an operating-time
// tag (kRunTimeTag) and the sum for the others, anything else the instant
// value; kMissingValue from it is a missing value. A Failure of the reader
// writes `failure_message` once to the error log and reports the value
// missing, so the pass goes on with the next tag; only a failure to write
// the log itself passes on.
RawValue RawValueByCollectionKind(int16_t tag_kind, int16_t collection_kind,
                                  const RawKindReaders& readers, std::string_view failure_message);

// RawValueByCollectionKind over the readers of this file, at
// RawSlotMinuteIndex.
RawValue RawDataGetValue(const RawReaderContext& ctx, int16_t tag_kind, int16_t collection_kind,
                         std::string_view tag_name, std::string_view failure_message);

}  // namespace velmori

#endif  // VELMORI_CORE_TAGS_RAW_DATA_H_
