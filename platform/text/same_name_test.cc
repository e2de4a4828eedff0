#include "platform/text/same_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velmori {
namespace {

TEST(SameNameTest, FoldsTheCaseOfAsciiLettersAlone) {
  struct Case {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"TagName", "tAGnAME", true},
      {"", "", true},
      {"TAG_1", "tag_1", true},
      {"tag", "tags", false},
      {"[", "{", false},  // one case apart in no alphabet
      {"@", "`", false},
      {"流量Ａ", "流量Ａ", true},
      {"Ａ", "ａ", false},      // full-width letters keep their case
      {"\xC9", "\xE9", false},  // nor does a Latin-1 byte fold, whatever the locale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(SameName(c.a, c.b), c.same);
    EXPECT_EQ(SameName(c.b, c.a), c.same);
  }
}

}  // namespace
}  // namespace velmori
