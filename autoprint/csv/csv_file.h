#ifndef VELMORI_AUTOPRINT_CSV_CSV_FILE_H_
#define VELMORI_AUTOPRINT_CSV_CSV_FILE_H_

// One CSV file being made: lines collected in memory (CP932, CR LF) and
// written in one go. Other programs pick the files up from a shared folder
// at any time, so a file appears only when it is complete: it is written
// beside its target under a temporary name and renamed over it. A failure
// on the way leaves no half file, and an earlier complete file of the same
// name stays as it was.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmori {

class CsvFile {
 public:
  // Appends one line given in UTF-8.
  void AddLine(std::string_view utf8);

  // The file's bytes so far.
  const std::string& bytes() const { return bytes_; }

  // Writes the file at `target`, replacing one of that name. Failures:
  // err::kPathNotFound (no such folder), err::kPermissionDenied (a target
  // or folder that may not be written, as a read-only file), err::kDiskFull,
  // err::kPathFileAccess (anything else, a target that is a folder too).
  void Save(const std::filesystem::path& target) const;

 private:
  std::string bytes_;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_CSV_CSV_FILE_H_
