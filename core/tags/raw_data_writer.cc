/*
 * Builds and writes the fixed-size records of a raw data day file. EncodeRawRecord lays out one
 * record: the name field in code page 932, padded with blanks to kRawNameSize, followed by
 * kRawValueCount doubles copied as raw bytes. WriteRawDataFile encodes the records in order
 * through a WholeFile and installs the result only when every write succeeded. WriteRawValue
 * instead opens the existing file and overwrites the bytes of one double at an offset worked out
 * from the record and minute numbers. Every failure leaves as a Failure or, through ThrowWrite, a
 * FileFailure that carries the errno-style number.
 */
#include "core/tags/raw_data_writer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/log/error_log.h"
#include "platform/base/cp932.h"
#include "platform/base/error.h"
#include "platform/files/fd.h"
#include "platform/files/file_failure.h"
#include "platform/files/file_modes.h"
#include "platform/files/whole_file.h"

namespace velmori {
namespace {

[[noreturn]] void ThrowWrite(const std::filesystem::path& file, int e) {
  throw FileFailure(ProgramName(), "cannot write the raw data file", file, e);
}

}  // namespace

std::string EncodeRawRecord(std::string_view tag_name,
                            std::span<const double, kRawValueCount> values) {
  // The name is cut to fit the name field before it is converted, and the resize then pads a
  // shorter name with blanks.
  std::string bytes = Utf8ToCp932(TruncateCp932Bytes(tag_name, kRawNameSize));
  bytes.resize(kRawNameSize, ' ');
  // The second resize adds the value area, which the memcpy then fills with the doubles in the
  // machine's own byte order.
  bytes.resize(kRawRecordSize);
  std::memcpy(bytes.data() + kRawNameSize, values.data(), sizeof(double) * kRawValueCount);
  return bytes;
}

void WriteRawDataFile(const std::filesystem::path& file,
                      std::span<const RawRecordContent> records) {
  // The folder comes first, because the whole-file write below cannot create it; its error number
  // is reported with the system's message.
  if (const int e = MakeFolders(file.parent_path(), kRawFolderMode); e != 0) {
    throw Failure(err::kPathNotFound, ProgramName(),
                  "cannot make the folder " + file.parent_path().string() + ": " +
                      std::system_category().message(e));
  }
  WholeFile whole;
  int e = whole.Create(file);
  // The loop stops at the first failing write, and e carries that failure to the check below.
  for (size_t i = 0; e == 0 && i < records.size(); ++i) {
    e = whole.Write(EncodeRawRecord(records[i]));
  }
  // Replace runs only after every record was written, so a failed write leaves the existing file
  // in place.
  if (e == 0) e = whole.Replace(file);
  if (e != 0) ThrowWrite(file, e);
}

void WriteRawValue(const std::filesystem::path& file, int record_number, int index, double value) {
  // The index is checked before the file is opened, so a bad index fails without touching the
  // file.
  if (index < 0 || index >= static_cast<int>(kRawValueCount)) {
    throw Failure(err::kSubscriptOutOfRange, ProgramName(),
                  "raw data minute index out of range: " + std::to_string(index));
  }
  Fd fd = Fd::Open(file, O_WRONLY);
  if (!fd.valid()) {
    // errno is saved at once, before the throw builds any strings that could change it.
    const int e = errno;
    if (e == ENOENT) {
      throw Failure(err::kFileNotFound, ProgramName(), "raw data file not found: " + file.string());
    }
    ThrowWrite(file, e);
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) ThrowWrite(file, errno);
  // Whole records only: a file of 2.5 records' size counts as 2, so the trailing partial record
  // cannot be addressed.
  const off_t records = st.st_size / static_cast<off_t>(kRawRecordSize);
  if (record_number < 1 || record_number > records) {
    throw Failure(err::kInvalidProcedureCall, ProgramName(),
                  "no record " + std::to_string(record_number) + " in " + file.string());
  }
  // For example, record 2 and index 3 give kRawRecordSize + kRawNameSize + 24: the start of the
  // second record, past its name, then three doubles in.
  const off_t offset =
      static_cast<off_t>(record_number - 1) * static_cast<off_t>(kRawRecordSize) +
      static_cast<off_t>(kRawNameSize + sizeof(double) * static_cast<size_t>(index));
  char bytes[sizeof(double)];
  std::memcpy(bytes, &value, sizeof value);
  if (const int e = WriteAllAt(fd.get(), std::string_view(bytes, sizeof bytes), offset); e != 0) {
    ThrowWrite(file, e);
  }
  // Close is checked explicitly so that an error reported only at close still throws.
  if (const int e = fd.Close(); e != 0) ThrowWrite(file, e);
}

}  // namespace velmori
