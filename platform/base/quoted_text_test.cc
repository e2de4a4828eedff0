#include "platform/base/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velmori {
namespace {

TEST(QuotedTextTest, ShortTextsWholeLongOnesCutAtACharacter) {
  EXPECT_EQ(QuotedText(""), "\"\"");
  EXPECT_EQ(QuotedText("M_TAG"), "\"M_TAG\"");
  const std::string bound(kQuotedTextBytes, 'x');
  EXPECT_EQ(QuotedText(bound), "\"" + bound + "\"");

  EXPECT_EQ(QuotedText(std::string(100000, 'x')), "\"" + bound + "...\" (100000 bytes)");
  // 単 is three bytes: the 67th would pass the bound, so 66 are kept.
  std::string names;
  for (int i = 0; i < 100; ++i) names += "単";
  std::string kept;
  for (int i = 0; i < 66; ++i) kept += "単";
  EXPECT_EQ(QuotedText(names), "\"" + kept + "...\" (300 bytes)");
}

}  // namespace
}  // namespace velmori
