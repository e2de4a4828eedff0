#ifndef VELMORI_PLATFORM_BASE_ERROR_H_
#define VELMORI_PLATFORM_BASE_ERROR_H_

#include <exception>
#include <string>

namespace velmori {

// A failure as the batch programs report it in their error log: a number,
// the component that raised it and a description. Failures travel as
// exceptions because a failure inside a pass ends the whole run through the
// run's one handler, and the few places that go on after a failure catch it
// where they stand.
class Failure : public std::exception {
 public:
  Failure(int number, std::string source, std::string description);

  int number() const { return number_; }
  const std::string& source() const { return source_; }
  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int number_;
  std::string source_;
  std::string description_;
  std::string what_;
};

// Error numbers the reports print. They keep the numbering the plant's
// engineers know from the system's log files.
namespace err {
constexpr int kOverflow = 6;
constexpr int kSubscriptOutOfRange = 9;
constexpr int kDivisionByZero = 11;
constexpr int kTypeMismatch = 13;
constexpr int kUserInterrupt = 18;
constexpr int kBadFileNameOrNumber = 52;
constexpr int kFileNotFound = 53;
constexpr int kBadRecordLength = 59;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kPermissionDenied = 70;
constexpr int kPathFileAccess = 75;
constexpr int kPathNotFound = 76;
constexpr int kInvalidProcedureCall = 5;
constexpr int kApplicationDefined = 1004;
// Database engine errors.
constexpr int kDbSyntax = 3075;
constexpr int kDbCannotOpen = 3024;  // file not found
constexpr int kDbNotDatabase = 3343;
constexpr int kDbItemNotFound = 3265;
constexpr int kDbNoCurrentRecord = 3021;
constexpr int kDbUpdateWithoutAddNew = 3020;
constexpr int kDbLocked = 3260;
constexpr int kDbTableNotFound = 3078;
constexpr int kDbGeneric = 3146;
}  // namespace err

}  // namespace velmori

#endif  // VELMORI_PLATFORM_BASE_ERROR_H_
