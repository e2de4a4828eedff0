/*
 * Tests the CSV-export dialog against a temporary installation's VELMORI.ini through a recording
 * config file. It checks the values read, the keys written in their order and the file's exact
 * bytes.
 */
#include "settings/csv_output.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/base/cp932.h"
#include "settings/testing/recording_config_file.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;

class CsvOutputTest : public ::testing::Test {
 protected:
  test::TempInstall install_;
  test::RecordingConfigFile file_;
  ScriptedMessages seam_;
  CsvOutputState state_;
};

TEST_F(CsvOutputTest, OnUnlessZero) {
  // Only "0" turns output off; an empty or any other value leaves it on.
  for (const auto& [stored, on] : std::vector<std::pair<std::string, bool>>{
           {"0", false}, {"1", true}, {"", true}, {"2", true}}) {
    install_.Write("VELMORI.ini", "[File]\r\nCsvOut=" + stored + "\r\n");
    OpenCsvOutput(state_, file_);
    EXPECT_EQ(state_.file_output, on) << stored;
  }
  // With the file gone, both keys are still read in order and fall to their defaults; registering
  // then creates the file with CRLF lines.
  std::filesystem::remove(install_.Path("VELMORI.ini"));
  file_.reads.clear();
  OpenCsvOutput(state_, file_);
  EXPECT_EQ(file_.reads, (std::vector<std::string>{"[File] CsvOut", "[File] Dir"}));
  EXPECT_TRUE(state_.file_output);
  EXPECT_EQ(state_.csv_path, "");

  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(RegisterCsvOutput(state_, file_, seam_));
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"設定内容を登録します。よろしいですか？"}));
  EXPECT_EQ(file_.writes, (Writes{{"[File] CsvOut", "1"}, {"[File] Dir", ""}}));
  EXPECT_EQ(install_.Read("VELMORI.ini"), "[File]\r\nCsvOut=1\r\nDir=\r\n");
}

TEST_F(CsvOutputTest, AFullProfileRoundTripsAndLineBreaksAreRefused) {
  // The path is CP932 in the file and UTF-8 in the state; registering it unchanged rewrites the
  // same bytes.
  const std::string full = Utf8ToCp932("[File]\r\nCsvOut=0\r\nDir=/srv/帳票/CSV\r\n");
  install_.Write("VELMORI.ini", full);
  OpenCsvOutput(state_, file_);
  EXPECT_FALSE(state_.file_output);
  EXPECT_EQ(state_.csv_path, "/srv/帳票/CSV");
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(RegisterCsvOutput(state_, file_, seam_));
  EXPECT_EQ(install_.Read("VELMORI.ini"), full);

  seam_.Clear();
  file_.writes.clear();
  state_.csv_path = "/srv\n[File]";
  // A line break in the path is refused with a notice naming 保存先, before any question.
  EXPECT_FALSE(RegisterCsvOutput(state_, file_, seam_));
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"保存先に改行は使えません。"}));
  state_.csv_path = "/tmp";
  // A No leaves the file as it was.
  seam_.Answer(MsgResult::kNo);
  EXPECT_FALSE(RegisterCsvOutput(state_, file_, seam_));
  EXPECT_TRUE(file_.writes.empty());
  EXPECT_EQ(install_.Read("VELMORI.ini"), full);
}

}  // namespace
}  // namespace velmori
