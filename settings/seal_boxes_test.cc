/*
 * Tests the seal-box settings against a real profile in a temporary installation. Each test writes
 * VELMORI.ini, opens the state through a recording config file that logs every key read and
 * written, and registers the state with scripted answers to the confirmation question. The checks
 * cover the order keys are read in, the fallbacks for a missing or malformed count or flag, that
 * captions of hidden boxes are still written, and that a line break or a No answer writes nothing.
 */
#include "settings/seal_boxes.h"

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

class SealBoxesTest : public ::testing::Test {
 protected:
  // Profiles are written here in UTF-8 but stored as CP932, so expected file contents are
  // converted the same way before comparing.
  void SetIni(const std::string& utf8) { install_.Write("VELMORI.ini", Utf8ToCp932(utf8)); }
  // Gives the visibility of all four boxes at once, so one comparison checks the row; a count of 2
  // gives {true, true, false, false}.
  std::vector<bool> Shown() const {
    std::vector<bool> shown;
    for (int i = 0; i < kMaxSealBoxes; ++i) shown.push_back(SealBoxShown(state_, i));
    return shown;
  }

  test::TempInstall install_;
  test::RecordingConfigFile file_;
  ScriptedMessages seam_;
  SealBoxState state_;
};

// A missing count or flag never stops the dialog: it shows none, and
// registering writes a count the printing run can read.
TEST_F(SealBoxesTest, AnEmptyProfile) {
  OpenSealBoxes(state_, file_);
  EXPECT_EQ(file_.reads,
            (std::vector<std::string>{"[Inkan] Name1", "[Inkan] Name2", "[Inkan] Name3",
                                      "[Inkan] Name4", "[Inkan] Kosuu", "[Inkan] Flg"}));
  EXPECT_EQ(state_.box_count, 0);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
  EXPECT_FALSE(state_.first_page_only);
  // Registration asks before writing; this queued Yes lets it write.
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(RegisterSealBoxes(state_, file_, seam_));
  EXPECT_EQ(file_.writes, (Writes{{"[Inkan] Kosuu", "0"},
                                  {"[Inkan] Name1", ""},
                                  {"[Inkan] Name2", ""},
                                  {"[Inkan] Name3", ""},
                                  {"[Inkan] Name4", ""},
                                  {"[Inkan] Flg", "0"}}));
  // The file follows the order of the writes, with CRLF line ends and the count first.
  EXPECT_EQ(install_.Read("VELMORI.ini"),
            "[Inkan]\r\nKosuu=0\r\nName1=\r\nName2=\r\nName3=\r\nName4=\r\nFlg=0\r\n");
}

// Each row gives the Kosuu and Flg text and the expected result: "5" is above 4 and "-1" below 0,
// so both show none; "x" or an empty flag is off, while any number other than 0, such as "2", is
// on.
TEST_F(SealBoxesTest, CountsAndFlags) {
  const struct {
    std::string kosuu, flg;
    int count;
    bool first_page_only;
  } cases[] = {
      {"2", "1", 2, true},  {"4", "2", 4, true},   {"0", "0", 0, false}, {"1", "", 1, false},
      {"5", "x", 0, false}, {"-1", "0", 0, false}, {"", "1", 0, true},   {"two", "1", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kosuu + " " + c.flg);
    // The whole profile is rewritten for each case, so no value carries over from the case before.
    SetIni("[Inkan]\r\nKosuu=" + c.kosuu + "\r\nFlg=" + c.flg + "\r\n");
    OpenSealBoxes(state_, file_);
    EXPECT_EQ(state_.box_count, c.count);
    EXPECT_EQ(state_.first_page_only, c.first_page_only);
    for (int i = 0; i < kMaxSealBoxes; ++i) EXPECT_EQ(SealBoxShown(state_, i), i < c.count);
  }
}

// Two boxes chosen: boxes 3 and 4 are hidden, but their captions are kept
// and written.
TEST_F(SealBoxesTest, HiddenCaptionsAreStillWritten) {
  const std::string full =
      "[Inkan]\r\nKosuu=4\r\nName1=担当\r\nName2=係長\r\nName3=課長\r\nName4=部長\r\nFlg=1\r\n";
  SetIni(full);
  OpenSealBoxes(state_, file_);
  EXPECT_EQ(state_.box_count, 4);
  EXPECT_EQ(state_.caption4, "部長");
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(RegisterSealBoxes(state_, file_, seam_));
  // Registering unchanged values reproduces the opened file byte for byte.
  EXPECT_EQ(install_.Read("VELMORI.ini"), Utf8ToCp932(full));

  // Choosing 2 only hides boxes 3 and 4; their captions stay in the state and still go out below.
  ChooseSealCount(state_, 2);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false, false}));
  state_.caption1 = "作成";
  state_.first_page_only = false;
  file_.writes.clear();
  seam_.Answer(MsgResult::kYes);
  ASSERT_TRUE(RegisterSealBoxes(state_, file_, seam_));
  EXPECT_EQ(file_.writes, (Writes{{"[Inkan] Kosuu", "2"},
                                  {"[Inkan] Name1", "作成"},
                                  {"[Inkan] Name2", "係長"},
                                  {"[Inkan] Name3", "課長"},
                                  {"[Inkan] Name4", "部長"},
                                  {"[Inkan] Flg", "0"}}));
  EXPECT_EQ(install_.Read("VELMORI.ini"),
            Utf8ToCp932("[Inkan]\r\nKosuu=2\r\nName1=作成\r\nName2=係長\r\nName3=課長\r\n"
                        "Name4=部長\r\nFlg=0\r\n"));

  ChooseSealCount(state_, 0);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
  // Count 7 has no option, and box_count still reads 0 afterwards.
  ChooseSealCount(state_, 7);  // no such option
  EXPECT_EQ(state_.box_count, 0);
}

TEST_F(SealBoxesTest, NoAndLineBreaksWriteNothing) {
  OpenSealBoxes(state_, file_);
  // The line break is refused before any question is asked, so no answer is queued; the notice
  // names box 3.
  state_.caption3 = "課\n長";
  EXPECT_FALSE(RegisterSealBoxes(state_, file_, seam_));
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"印鑑欄3に改行は使えません。"}));
  state_.caption3 = "課長";
  // A No answer returns false, writes no key and leaves the profile file uncreated.
  seam_.Answer(MsgResult::kNo);
  EXPECT_FALSE(RegisterSealBoxes(state_, file_, seam_));
  EXPECT_TRUE(file_.writes.empty());
  EXPECT_FALSE(std::filesystem::exists(install_.Path("VELMORI.ini")));
}

}  // namespace
}  // namespace velmori
