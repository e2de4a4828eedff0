// The raw data day files and their minute readers. Input: six control
// bytes (interval, minute index p as int16, record number, statistic,
// flags), then the bytes of today's day file.
//
// Flags: bit 0 gives the previous day's file the same bytes (else it is
// missing); bit 1 takes the tag name from the name field of record
// 1 + (bits 2-3), else "TAG1".

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/tags/raw_data.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/cp932.h"
#include "platform/base/error.h"
#include "platform/text/datetime.h"

namespace velmori::fuzz {
namespace {

constexpr size_t kControlSize = 6;

// The reader's result, or nothing when it failed as documented.
template <typename F>
std::optional<double> Try(F read) {
  try {
    return read();
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// A reading counts only when the reader did not throw and gave neither kMissingValue nor NaN; the
// minimum/maximum comparison below skips every other result.
bool Present(const std::optional<double>& v) { return v && *v != kMissingValue && !std::isnan(*v); }

std::string TagNameFrom(std::string_view file, size_t record) {
  // Record k starts at k * kRawRecordSize, so flag bits 2-3 equal to 2 read the name at offset 2 *
  // kRawRecordSize. When the file cannot hold that whole record, the name falls back to "TAG1".
  const size_t at = record * kRawRecordSize;
  if (file.size() < at + kRawRecordSize) return "TAG1";
  std::string_view field = file.substr(at, kRawNameSize);
  const size_t blank = field.find(' ');
  // The name runs up to the field's first blank; with no blank, find gives npos and substr keeps
  // the whole field.
  return Cp932ToUtf8(field.substr(0, blank));
}

void Run(std::string_view input) {
  std::array<uint8_t, kControlSize> control{};
  // A short input leaves the unfilled control bytes at zero because the array is
  // value-initialized. For example, three input bytes set the interval and p's first byte, leave
  // p's second byte, the record number, the statistic and the flags at zero, and leave today's
  // file empty.
  std::memcpy(control.data(), input.data(), std::min(input.size(), kControlSize));
  input.remove_prefix(std::min(input.size(), kControlSize));
  const uint8_t flags = control[5];

  const DateTime day = MakeDateTime(2024, 5, 10);
  const std::filesystem::path folder = ScratchFolder();
  const std::filesystem::path today = RawDataFilePath(folder, day);
  const std::filesystem::path yesterday = RawDataFilePath(folder, AddDays(day, -1));
  WriteFile(today, input);
  if (flags & 1) {
    WriteFile(yesterday, input);
  } else {
    // Removing the file makes the previous day missing even if the folder already held one.
    std::filesystem::remove(yesterday);
  }

  const std::string tag = (flags & 2) ? TagNameFrom(input, (flags >> 2) & 3) : "TAG1";
  const std::string key = RawNameKey(tag);

  size_t visited = 0;
  ForEachRawRecord(today, [&](const RawRecordView& record) {
    ++visited;
    try {
      RawNameMatchesFirstBlank(record.NameField(), key);
    } catch (const Failure&) {
      // The first-blank test may fail only on a field with no blank at all.
      Require(record.NameField().find(' ') == std::string_view::npos,
              "first-blank test failed on a field with a blank");
    }
    const bool trimmed = RawNameMatchesTrimmed(record.NameField(), key);
    Require(!trimmed || record.NameField().find(key) != std::string_view::npos,
            "trimmed test matched a field without the key");
    const std::array<double, kRawValueCount> values = record.Values();
    // Comparing bytes rather than doubles keeps NaN patterns comparable, and ties value 1440 to
    // the record's last sizeof(double) bytes.
    Require(std::memcmp(&values[1440], record.data() + kRawRecordSize - sizeof(double),
                        sizeof(double)) == 0,
            "last value misplaced");
    return true;
  });
  // Only whole records count, so a trailing partial record is ignored; 2.5 records' worth of bytes
  // gives 2.
  const size_t whole = input.size() / kRawRecordSize;
  Require(visited == whole, "ForEachRawRecord visited a different number of records");
  Require(RawRecordCount(today) == whole, "RawRecordCount differs from the file size");

  RawReaderContext ctx;
  ctx.program_folder = folder;
  ctx.slot_end = AddHours(day, 13);
  // Bytes 128-255 become negative record numbers, which skip the ReadRawRecord check below but
  // still reach the readers.
  ctx.record_number = static_cast<int8_t>(control[3]);
  // The byte picks by remainder; for example, 7 % 3 = 1 selects 30 minutes.
  ctx.interval_minutes = std::array{60, 30, 5}[control[0] % 3];
  int16_t p;
  // p takes the two bytes in native byte order, so any int16, negative ones included, reaches the
  // readers.
  std::memcpy(&p, &control[1], sizeof p);
  const int mode = control[4] % 5;

  if (ctx.record_number >= 1) {
    const std::optional<RawRecord> r = ReadRawRecord(today, ctx.record_number);
    // A 1-based record number exists exactly when it is at most the count of whole records.
    Require(r.has_value() == (static_cast<size_t>(ctx.record_number) <= whole),
            "ReadRawRecord disagrees with the file size");
  }

  // These results are dropped; only a crash or a failure other than Failure counts here.
  Try([&] { return RawDataGetCount(ctx, p, tag); });
  Try([&] { return RawDataGetInstant(ctx, p, tag); });
  Try([&] { return RawDataGetPrevCounter(ctx, p, tag); });
  Try([&] { return RawDataGetStat(ctx, p, tag, mode); });
  const auto largest = Try([&] { return RawDataGetStat(ctx, p, tag, kRawMaximum); });
  const auto smallest = Try([&] { return RawDataGetStat(ctx, p, tag, kRawMinimum); });
  if (Present(largest) && Present(smallest)) {
    Require(*smallest <= *largest, "minimum above maximum");
  }
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(velmori::fuzz::AsText(data, size));
  return 0;
}
