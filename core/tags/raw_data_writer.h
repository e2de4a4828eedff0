#ifndef VELMORI_CORE_TAGS_RAW_DATA_WRITER_H_
#define VELMORI_CORE_TAGS_RAW_DATA_WRITER_H_

// Writing day files in the collection engine's format: for the stand-in
// engine, for rebuilding a day's file after tags changed, and for tests.
// The aggregation programs never write these files.

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/tags/raw_data.h"

namespace velmori {

// One tag's record: its name (UTF-8) and its minute values, all missing
// until set.
struct RawRecordContent {
  RawRecordContent() { values.fill(kMissingValue); }
  explicit RawRecordContent(std::string name) : RawRecordContent() { tag_name = std::move(name); }

  std::string tag_name;
  std::array<double, kRawValueCount> values;
};

// The kRawRecordSize bytes of a record: the name in code page 932, cut at a
// character boundary to 255 bytes and padded with blanks, then the values.
// A name of exactly 255 bytes leaves no blank in the field.
std::string EncodeRawRecord(std::string_view tag_name,
                            std::span<const double, kRawValueCount> values);
inline std::string EncodeRawRecord(const RawRecordContent& record) {
  return EncodeRawRecord(record.tag_name, record.values);
}

// Replaces `file` with these records in order, making its folder when it
// is missing. The file is written whole (see WholeFile), so a reader sees
// either the old or the new file, never half of one; a new day file is as
// readable as any other file, a replaced one keeps its mode. Failures:
// err::kPathNotFound (folder), the others numbered by FileErrorNumber
// (err::kPermissionDenied for a read-only file, err::kDiskFull).
void WriteRawDataFile(const std::filesystem::path& file, std::span<const RawRecordContent> records);

// Overwrites value `index` (0 to 1440) of record `record_number` (from 1)
// in place, as the engine stores one minute's reading. A record past the
// end of the file, or a bad index, is a Failure (err::kInvalidProcedureCall,
// err::kSubscriptOutOfRange); a missing file err::kFileNotFound.
void WriteRawValue(const std::filesystem::path& file, int record_number, int index, double value);

}  // namespace velmori

#endif  // VELMORI_CORE_TAGS_RAW_DATA_WRITER_H_
