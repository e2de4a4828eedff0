/*
 * Checks TrimBlanks against a table of named cases covering both blank sets.
 */
#include "platform/text/blanks.h"

#include <gtest/gtest.h>

#include <string_view>

namespace velmori {
namespace {

TEST(TrimBlanksTest, TrimsOnlyTheGivenBlanksAtEitherEnd) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view blanks;
    // The expected view is compared by content, so it need not point into the text.
    std::string_view expected;
  } cases[] = {
      {"both ends", "  TAG 1 ", kHalfWidthBlanks, "TAG 1"},
      {"only blanks", "   ", kHalfWidthBlanks, ""},
      {"empty", "", kHalfWidthBlanks, ""},
      {"none", "TAG", kHalfWidthBlanks, "TAG"},
      // A full-width space is part of the name.
      {"full-width", "\u3000流量 \u3000 ", kHalfWidthBlanks, "\u3000流量 \u3000"},
      {"tab kept", "\t1 ", kHalfWidthBlanks, "\t1"},
      {"line end", " 1\r\n", kAsciiWhiteSpace, "1"},
      {"white space only", "\t \r\n", kAsciiWhiteSpace, ""},
  };
  for (const Case& c : cases) {
    // All cases run in one test, so the trace adds the failing case's name to each report.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TrimBlanks(c.text, c.blanks), c.expected);
  }
}

}  // namespace
}  // namespace velmori
