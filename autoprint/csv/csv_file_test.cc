/*
 * Tests CsvFile against a temporary install folder. The tests check the bytes a saved file holds,
 * that a save replaces an earlier file whole, and that a failed save leaves no temporary file
 * beside its target and no change to the target. Names lists the folder after each save, so a
 * leftover temporary name would show as an extra entry.
 */
#include "autoprint/csv/csv_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/base/error.h"
#include "testsupport/expect_failure.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using test::ExpectFailure;
using test::TempInstall;

// Returns the names in directory order, which is unspecified; the test with more than one entry
// sorts them before comparing.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

TEST(CsvFileTest, WritesCp932LinesWithCrLf) {
  TempInstall install;
  CsvFile file;
  file.AddLine("日報");
  file.AddLine("");
  file.AddLine(",a,");
  file.Save(install.Path("out.csv"));
  // AddLine does no CSV quoting: the empty line still ends in CR LF, and the commas pass through
  // as given.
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
  ExpectFailure(err::kPathNotFound, [&] { file.Save(install.Path("missing/out.csv")); });
  // A folder in the target's place.
  std::filesystem::create_directories(install.Path("dir.csv"));
  ExpectFailure(err::kPathFileAccess, [&] { file.Save(install.Path("dir.csv")); });
  // A read-only file stays as it is.
  install.Write("locked.csv", "old\r\n");
  ::chmod(install.Path("locked.csv").c_str(), 0444);
  ExpectFailure(err::kPermissionDenied, [&] { file.Save(install.Path("locked.csv")); });
  // The refused save must not have renamed anything over the read-only file, so its old bytes
  // remain.
  EXPECT_EQ(install.Read("locked.csv"), "old\r\n");
  auto names = Names(install.folder());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dir.csv", "locked.csv"}));
}

}  // namespace
}  // namespace velmori
