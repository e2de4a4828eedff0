#ifndef VELMORI_CORE_TESTING_TEMP_INSTALL_H_
#define VELMORI_CORE_TESTING_TEMP_INSTALL_H_

// A throw-away program folder for tests: made empty under the system's
// temporary folder, set as the program folder, removed afterwards.

#include <filesystem>
#include <string>

namespace velmori::testing {

class TempInstall {
 public:
  TempInstall();
  ~TempInstall();
  TempInstall(const TempInstall&) = delete;
  TempInstall& operator=(const TempInstall&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path Path(const std::string& relative) const { return folder_ / relative; }
  // The whole content of a file, or "" when it does not exist.
  std::string Read(const std::string& relative) const;
  void Write(const std::string& relative, const std::string& bytes) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace velmori::testing

#endif  // VELMORI_CORE_TESTING_TEMP_INSTALL_H_
