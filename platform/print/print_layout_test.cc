/*
 * Tests ParseLayout, ReadLayoutFile and LayoutError::ToString through their public interface
 * alone. One file uses every statement, with a byte-order mark, CR LF ends, comments, tabs and
 * attributes out of order, and every parsed value is checked. A portrait sheet checks the swapped
 * sheet size. A table of damaged files checks the reported line and part of the message, and
 * further tests cover the item and file-size limits and a missing file. Messages are matched by
 * substring, so the wording around each fragment may change freely.
 */
#include "platform/print/print_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmori {
namespace {

const char kHead[] = "velmori-layout 1\npaper A4 landscape\n";

// Returns the error even when the parse wrongly succeeds, so the caller's checks on line and
// message still run and report too.
LayoutError ErrorOf(const std::string& text) {
  Layout layout;
  LayoutError error;
  EXPECT_FALSE(ParseLayout(text, &layout, &error)) << text;
  return error;
}

// The field line parts keyword and name with a tab and two blanks, gives attributes in another
// order than documented and writes its colour in lower case hex, so each of these must be
// accepted.
TEST(PrintLayoutTest, ReadsEveryStatement) {
  const std::string text =
      "\xEF\xBB\xBF# a sheet\r\n"
      "velmori-layout 1\r\n"
      "\r\n"
      "   # indented comment\n"
      "paper A3 landscape\n"
      "fill rect=700,3710,39695,6150 colour=EEEEEE\n"
      "line from=700,6150 to=39695,6150 width=20 style=dash colour=FF0000\n"
      "box rect=700,3710,39695,28900 width=30\n"
      "text rect=700,3710,2195,6150 font=mincho size=425 align=centre pad=60 "
      "value=\"時刻 \\\"A\\\\B\\\"\"\n"
      "field\tDATA1_1  rect=2315,6343,4575,6768 align=right size=425 font=gothic colour=0000ff\n";
  Layout layout;
  LayoutError error;
  ASSERT_TRUE(ParseLayout(text, &layout, &error)) << error.ToString();
  EXPECT_EQ(layout.paper, PaperSize::kA3);
  // A3 is 420 by 297 mm, so 42000 by 29700 in 0.01 mm; landscape puts the long side in width.
  EXPECT_EQ(layout.width, 42000);
  EXPECT_EQ(layout.height, 29700);

  ASSERT_EQ(layout.fills.size(), 1u);
  EXPECT_EQ(layout.fills[0].colour, (Rgb{0xEE, 0xEE, 0xEE}));
  ASSERT_EQ(layout.lines.size(), 1u);
  const LayoutLine& l = layout.lines[0];
  EXPECT_EQ((std::vector<int32_t>{l.x1, l.y1, l.x2, l.y2, l.width}),
            (std::vector<int32_t>{700, 6150, 39695, 6150, 20}));
  EXPECT_EQ(l.style, LineStyle::kDash);
  EXPECT_EQ(l.colour, (Rgb{255, 0, 0}));
  ASSERT_EQ(layout.boxes.size(), 1u);
  EXPECT_EQ(layout.boxes[0].rect.bottom, 28900);
  EXPECT_EQ(layout.boxes[0].colour, Rgb{});  // black unless given

  ASSERT_EQ(layout.texts.size(), 1u);
  // In the file the value reads "時刻 \"A\\B\"", so the escapes leave one quote each side of A\B and
  // a single backslash; the non-ASCII text passes through unchanged.
  EXPECT_EQ(layout.texts[0].value, "時刻 \"A\\B\"");
  EXPECT_EQ(layout.texts[0].style.font, FontFace::kMincho);
  EXPECT_EQ(layout.texts[0].style.align, TextAlign::kCentre);
  EXPECT_EQ(layout.texts[0].style.pad, 60);

  const LayoutField* f = layout.FindField("DATA1_1");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ((std::vector<int32_t>{f->rect.left, f->rect.top, f->rect.right, f->rect.bottom}),
            (std::vector<int32_t>{2315, 6343, 4575, 6768}));
  EXPECT_EQ(f->style.size, 425);
  EXPECT_EQ(f->style.align, TextAlign::kRight);
  EXPECT_EQ(f->style.colour, (Rgb{0, 0, 255}));
  EXPECT_EQ(layout.FindField("data1_1"), nullptr);  // names compare exactly

  // A copy answers field look-ups of its own.
  const Layout copy = layout;
  // The copy's look-up must land in copy.fields, not in the original's vector, since field_index_
  // holds positions that are copied with it.
  EXPECT_EQ(copy.FindField("DATA1_1"), &copy.fields[0]);
}

// A4 portrait is 21000 wide and 29700 high; a field spanning exactly 0,0 to 21000,29700 shows both
// sheet edges are allowed in a rect.
TEST(PrintLayoutTest, PortraitTurnsTheSheet) {
  Layout layout;
  LayoutError error;
  ASSERT_TRUE(
      ParseLayout("velmori-layout 1\npaper A4 portrait\n"
                  "field X rect=0,0,21000,29700 font=gothic size=300 align=left\n",
                  &layout, &error))
      << error.ToString();
  EXPECT_EQ(layout.width, 21000);
  EXPECT_EQ(layout.height, 29700);
}

// Each case is a whole file, the line the error must name (0 when only the end of the file shows
// the fault, as a missing paper) and a fragment of the message. A tab inside a value is refused as
// a control character, though a tab between words is a blank. Comment lines are still checked for
// UTF-8, control characters and length: "# " plus 4095 bytes makes 4097. An overflowing width such
// as 99999999999 counts as not a whole number, and the 33-character name fails before its missing
// attributes are noticed.
TEST(PrintLayoutTest, RefusesWithTheLineAndTheReason) {
  const std::string f = "field X rect=100,100,200,200 font=gothic size=300 align=left";
  struct Case {
    std::string text;
    int line;
    std::string says;
  } cases[] = {
      {"", 0, "no velmori-layout"},
      {"# only a comment\n\n", 0, "no velmori-layout"},
      {"paper A3 landscape\n", 1, "first statement"},
      {"velmori-layout 2\n", 1, "version"},
      {"velmori-layout 1 extra\n", 1, "version"},
      {"velmori-layout 1\n", 0, "no paper"},
      {"velmori-layout 1\nvelmori-layout 1\n", 2, "twice"},
      {"velmori-layout 1\npaper B4 landscape\n", 2, "unknown size 'B4'"},
      {"velmori-layout 1\npaper A3 sideways\n", 2, "unknown orientation"},
      {"velmori-layout 1\npaper A3\n", 2, "size and an orientation"},
      {std::string(kHead) + "paper A3 landscape\n", 3, "paper given twice"},
      {"velmori-layout 1\n" + f + "\n", 2, "paper statement must come before"},
      {std::string(kHead) + "circle rect=1,1,2,2\n", 3, "unknown statement 'circle'"},
      {std::string(kHead) + "rect=1,1,2,2\n", 3, "begin with its keyword"},
      {std::string(kHead) + "box rect=1,1,2,2 width=5 weight=3\n", 3, "unknown attribute weight="},
      {std::string(kHead) + "box rect=1,1,2,2 width=5 width=6\n", 3, "width: given twice"},
      {std::string(kHead) + "box rect=1,1,2,2 5\n", 3, "unexpected word '5'"},
      {std::string(kHead) + "box rect=1,1,2,2 =5\n", 3, "without a name"},
      {std::string(kHead) + "box rect=1,1,2,2\n", 3, "missing width="},
      {std::string(kHead) + "line from=1,1 width=5\n", 3, "missing to="},
      {std::string(kHead) + "line from=1,1,3 to=2,2 width=5\n", 3, "two numbers"},
      {std::string(kHead) + "box rect=1,1,2,2 width=abc\n", 3, "not a whole number: 'abc'"},
      {std::string(kHead) + "box rect=1,1,2,2 width=5.5\n", 3, "not a whole number"},
      {std::string(kHead) + "box rect=1,1,2,2 width=99999999999\n", 3, "not a whole number"},
      {std::string(kHead) + "box rect=1,1,2,2 width=0\n", 3, "outside 1 .. 500"},
      {std::string(kHead) + "box rect=1,1,29701,2 width=5\n", 3, "29701 is outside 0 .. 29700"},
      {std::string(kHead) + "box rect=-1,1,2,2 width=5\n", 3, "outside"},
      {std::string(kHead) + "box rect=1,1,2 width=5\n", 3, "four numbers"},
      {std::string(kHead) + "box rect=1,1,,2 width=5\n", 3, "not a whole number"},
      {std::string(kHead) + "box rect=5,1,5,2 width=5\n", 3, "left must be less than right"},
      {std::string(kHead) + "box rect=1,9,5,2 width=5\n", 3, "top less than bottom"},
      {std::string(kHead) + "fill rect=1,1,2,2 colour=GG0000\n", 3, "six hexadecimal"},
      {std::string(kHead) + "fill rect=1,1,2,2 colour=12345\n", 3, "six hexadecimal"},
      {std::string(kHead) + "fill rect=1,1,2,2\n", 3, "missing colour="},
      {std::string(kHead) + "line from=1,1 to=2,2 width=5 style=wavy\n", 3, "style: solid"},
      {std::string(kHead) + f + " pad=2000\n", 3, "pad: 2000 is outside"},
      {std::string(kHead) + "field X rect=1,1,2,2 font=arial size=300 align=left\n", 3,
       "font: gothic or mincho"},
      {std::string(kHead) + "field X rect=1,1,2,2 font=gothic size=10 align=left\n", 3,
       "size: 10 is outside"},
      {std::string(kHead) + "field X rect=1,1,2,2 font=gothic size=300 align=middle\n", 3,
       "align: left, centre or right"},
      {std::string(kHead) + f + "\n" + f + "\n", 4, "field X given twice"},
      {std::string(kHead) + "field DATA-1 rect=1,1,2,2 font=gothic size=300 align=left\n", 3,
       "not a name"},
      {std::string(kHead) + "field " + std::string(33, 'A') + " rect=1,1,2,2\n", 3,
       "1 to 32 characters"},
      {std::string(kHead) + "field rect=1,1,2,2 font=gothic size=300 align=left\n", 3,
       "a name must follow"},
      {std::string(kHead) + "text rect=1,1,2,2 font=gothic size=300 align=left value=\"abc\n", 3,
       "unterminated"},
      {std::string(kHead) + "text rect=1,1,2,2 font=gothic size=300 align=left value=\"a\\nb\"\n",
       3, "may follow a backslash"},
      {std::string(kHead) + "text rect=1,1,2,2 font=gothic size=300 align=left value=\"a\"b\n", 3,
       "a blank must follow"},
      {std::string(kHead) + "text rect=\"1,1,2,2\" font=gothic\n", 3, "missing"},
      {std::string(kHead) + "text \"x\"\n", 3, "quote may only open a value"},
      {std::string(kHead) + "text rect=1,1,2,2 font=gothic size=300 align=left value=\"" +
           std::string(257, 'x') + "\"\n",
       3, "longer than 256 bytes"},
      {std::string(kHead) + "text rect=1,1,2,2 font=gothic size=300 align=left value=\"a\tb\"\n", 3,
       "control character"},
      {std::string(kHead) + "text rect=1,1,2,2 font=gothic size=300 align=left\n", 3,
       "missing value="},
      {std::string(kHead) + "# caf\xC3\n", 3, "not valid UTF-8"},
      {std::string(kHead) + "# \xC0\xAF overlong\n", 3, "not valid UTF-8"},
      {std::string(kHead) + "# \xED\xA0\x80 surrogate\n", 3, "not valid UTF-8"},
      {std::string(kHead) + "# bell \x07\n", 3, "control character"},
      {std::string(kHead) + std::string("# nul ") + '\0' + "\n", 3, "control character"},
      {std::string(kHead) + "# " + std::string(4095, 'x') + "\n", 3, "longer than 4096"},
  };
  // Only the first 120 bytes go into the trace, keeping failures for the 4097-byte line readable.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 120));
    const LayoutError e = ErrorOf(c.text);
    EXPECT_EQ(e.line, c.line) << e.message;
    EXPECT_NE(e.message.find(c.says), std::string::npos) << e.message;
  }
}

TEST(PrintLayoutTest, BoundsTheInput) {
  std::string many = kHead;
  for (size_t i = 0; i <= kMaxLayoutItems; ++i) many += "fill rect=0,0,1,1 colour=000000\n";
  LayoutError e = ErrorOf(many);
  EXPECT_EQ(e.line, static_cast<int>(kMaxLayoutItems) + 3);
  EXPECT_NE(e.message.find("items"), std::string::npos);

  std::string large = kHead;
  large.resize(kMaxLayoutFileBytes + 1, '\n');
  e = ErrorOf(large);
  EXPECT_EQ(e.line, 0);
  EXPECT_NE(e.message.find("larger"), std::string::npos);
}

TEST(PrintLayoutTest, ErrorText) {
  EXPECT_EQ((LayoutError{12, "bad"}).ToString(), "line 12: bad");
  EXPECT_EQ((LayoutError{0, "bad"}).ToString(), "bad");
}

TEST(PrintLayoutTest, MissingFile) {
  Layout layout;
  LayoutError error;
  EXPECT_FALSE(ReadLayoutFile("/nonexistent/DFmt_A3.fed", &layout, &error));
  EXPECT_EQ(error.line, 0);
  EXPECT_NE(error.message.find("/nonexistent/DFmt_A3.fed"), std::string::npos);
}

}  // namespace
}  // namespace velmori
