#ifndef VELMORI_TESTSUPPORT_TEMP_FOLDER_H_
#define VELMORI_TESTSUPPORT_TEMP_FOLDER_H_

// A throw-away folder for tests: made empty under the system's temporary
// folder, removed with all it holds afterwards.

#include <filesystem>
#include <string>

namespace velmori::test {

class TempFolder {
 public:
  // `name` begins the folder's name, so a folder left behind says whose it is.
  explicit TempFolder(const std::string& name = "velmori-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path Path(const std::string& relative) const { return folder_ / relative; }
  // The whole content of a file, or "" when it does not exist.
  std::string Read(const std::string& relative) const;
  // Writes a file whole, making the folders on its way.
  void Write(const std::string& relative, const std::string& bytes) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_TEMP_FOLDER_H_
