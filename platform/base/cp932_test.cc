#include "platform/base/cp932.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace velmori {
namespace {

struct RoundTripCase {
  const char* utf8;
  const char* cp932;
};

// Characters that must come back exactly as they went out, including the
// ones where code page 932 differs from plain Shift_JIS.
TEST(Cp932Test, RoundTrip) {
  // clang-format off
  const RoundTripCase cases[] = {
      {"", ""},
      {"ABC\\~ 123", "ABC\\~ 123"},
      {"ｴﾗｰ番号", "\xB4\xD7\xB0\x94\xD4\x8D\x86"},  // half-width kana are single bytes
      {"ﾒｲﾝDB", "\xD2\xB2\xDD" "DB"},
      {"ﾊﾞｯｸｱｯﾌﾟ", "\xCA\xDE\xAF\xB8\xB1\xAF\xCC\xDF"},
      {"～", "\x81\x60"},  // U+FF5E
      {"－", "\x81\x7C"},  // U+FF0D
      {"∥", "\x81\x61"},   // U+2225
      {"￢", "\x81\xCA"},  // U+FFE2
      {"①Ⅹ", "\x87\x40\x87\x5D"},  // NEC special characters
      {"ⅰ髙", "\xFA\x40\xFB\xFC"},  // IBM extensions
      {"ソ表", "\x83\x5C\x95\x5C"},  // second byte is '\\'
      {"でｴﾗｰが発生しました。\r", "\x82\xC5\xB4\xD7\xB0\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC"
                                  "\x82\xB5\x82\xBD\x81\x42\r"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
    EXPECT_EQ(Cp932Length(c.utf8), std::string(c.cp932).size());
  }
}

// clang-format off
  // clang-format off
struct OneWayCase {
  const char* utf8_in;
  const char* cp932;
  const char* utf8_back;
};

// Look-alikes that code page 932 stores as the same byte pair, and
// characters it cannot hold at all; the rest of the text always survives.
TEST(Cp932Test, ToCp932OneWayAndUnmappable) {
  // clang-format off
  const OneWayCase cases[] = {
      {"〜", "\x81\x60", "～"},  // U+301C wave dash
      {"−", "\x81\x7C", "－"},   // U+2212 minus sign
      {"a€b", "a?b", "a?b"},
      {"😀x", "?x", "?x"},
      {"a\xFF" "b", "a?b", "a?b"},     // not UTF-8
      {"x\xE3\x81y", "x?y", "x?y"},    // cut-off sequence is one character
      {"x\xE3\x81", "x?", "x?"},       // cut off at the end
      {"\xED\xA0\x80", "???", "???"},  // encoded surrogate: three bad bytes
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8_in);
    EXPECT_EQ(Utf8ToCp932(c.utf8_in), c.cp932);
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8_back);
    EXPECT_EQ(Cp932Length(c.utf8_in), std::string(c.cp932).size());
  }
}

TEST(Cp932Test, InvalidCp932BecomesReplacementCharacter) {
  const struct {
    std::string cp932;
    const char* utf8;
  } cases[] = {
      {"a\x80"
       "b",
       "a\uFFFDb"},
      {"\xA0\xFD", "\uFFFD\uFFFD"},
      {"\x85\x40x", "\uFFFDx"},  // unassigned pair: its '@' is not text
                                 // clang-format on
      {"\x81 x", "\uFFFD x"},    // lead byte before a byte no pair has
      {"ab\x81", "ab\uFFFD"},    // lead byte at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
  }
  EXPECT_EQ(Cp932ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp932Test, TruncateNeverSplitsACharacter) {
  const struct {
    const char* utf8;
    size_t max_bytes;
    const char* expected;
  } cases[] = {
      {"ab番号", 0, ""},
      {"ab番号", 3, "ab"},  // would cut 番 in half
      {"ab番号", 4, "ab番"},
      {"ab番号", 6, "ab番号"},
      {"ab番号", 100, "ab番号"},
      {"ｴﾗｰ番", 3, "ｴﾗｰ"},  // half-width kana count one byte each
      {"ｴﾗｰ番", 4, "ｴﾗｰ"},
      {"ｴﾗｰ番", 5, "ｴﾗｰ番"},
      {"a€b", 2, "a€"},  // '?' is one byte
                         // clang-format on
      {"a\xFF"
       "bc",
       3,
       "a\xFF"
       "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.utf8) + " / " + std::to_string(c.max_bytes));
    std::string cut = TruncateCp932Bytes(c.utf8, c.max_bytes);
    EXPECT_EQ(cut, c.expected);
    EXPECT_LE(Cp932Length(cut), c.max_bytes);
  }
}

TEST(Cp932Test, PrefixLengthOnCp932Bytes) {
  EXPECT_EQ(Cp932PrefixLength("\x83\x5C"
                              "a",
                              1),
            0u);
  EXPECT_EQ(Cp932PrefixLength("\x83\x5C"
                              "a",
                              2),
            2u);
  EXPECT_EQ(Cp932PrefixLength("a\x83\x5C", 2), 1u);
  EXPECT_EQ(Cp932PrefixLength("\xB4\xD7\xB0", 2), 2u);  // single-byte kana
  EXPECT_EQ(Cp932PrefixLength("a\x83", 2), 2u);         // lone lead byte at the end
  EXPECT_EQ(Cp932PrefixLength("abc", 10), 3u);
}

// Each thread has its own converters; sharing one would garble text.
TEST(Cp932Test, ThreadsConvertIndependently) {
  const std::string utf8 = "ﾒｲﾝDBの集計保存エラー発生 ～①";
  const std::string cp932 = Utf8ToCp932(utf8);
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (Utf8ToCp932(utf8) != cp932 || Cp932ToUtf8(cp932) != utf8) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
}  // namespace velmori
