#include "autoprint/csv/csv_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "testsupport/temp_install.h"
#include "platform/error.h"

namespace velmori {
namespace {

using test::TempInstall;

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

int FailureNumber(const CsvFile& file, const std::filesystem::path& target) {
  try {
    file.Save(target);
  } catch (const Failure& f) {
    return f.number();
  }
  return 0;
}

TEST(CsvFileTest, WritesCp932LinesWithCrLf) {
  TempInstall install;
  CsvFile file;
  file.AddLine("日報");
  file.AddLine("");
  file.AddLine(",a,");
  file.Save(install.Path("out.csv"));
  EXPECT_EQ(install.Read("out.csv"), "\x93\xfa\x95\xf1\r\n\r\n,a,\r\n");
  EXPECT_EQ(Names(install.folder()), std::vector<std::string>{"out.csv"});
}

TEST(CsvFileTest, ReplacesAnEarlierFileWhole) {
  TempInstall install;
  install.Write("out.csv", "a much longer earlier file\r\n");
  CsvFile file;
  file.AddLine("new");
  file.Save(install.Path("out.csv"));
  EXPECT_EQ(install.Read("out.csv"), "new\r\n");
  EXPECT_EQ(Names(install.folder()), std::vector<std::string>{"out.csv"});
}

TEST(CsvFileTest, AFailedSaveLeavesNothingBehind) {
  TempInstall install;
  CsvFile file;
  file.AddLine("x");
  // No such folder.
  EXPECT_EQ(FailureNumber(file, install.Path("missing/out.csv")), err::kPathNotFound);
  // A folder in the target's place.
  std::filesystem::create_directories(install.Path("dir.csv"));
  EXPECT_EQ(FailureNumber(file, install.Path("dir.csv")), err::kPathFileAccess);
  // A read-only file stays as it is.
  install.Write("locked.csv", "old\r\n");
  ::chmod(install.Path("locked.csv").c_str(), 0444);
  EXPECT_EQ(FailureNumber(file, install.Path("locked.csv")), err::kPermissionDenied);
  EXPECT_EQ(install.Read("locked.csv"), "old\r\n");
  auto names = Names(install.folder());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dir.csv", "locked.csv"}));
}

}  // namespace
}  // namespace velmori
