#include "autoprint/csv/csv_file.h"

#include "core/log/error_log.h"
#include "platform/base/cp932.h"
#include "platform/files/file_failure.h"
#include "platform/files/whole_file.h"

namespace velmori {

void CsvFile::AddLine(std::string_view utf8) {
  bytes_ += Utf8ToCp932(utf8);
  bytes_ += "\r\n";
}

void CsvFile::Save(const std::filesystem::path& target) const {
  // A read-only file is refused though a rename could replace it: whoever
  // made it read-only meant it to stay, as the file system the files were
  // first kept on enforced.
  if (const int e = WriteFileWhole(target, bytes_); e != 0) {
    throw FileFailure(ProgramName(), "cannot write the CSV file", target, e);
  }
}

}  // namespace velmori
