/*
 * Checks FetchTagInfo against a scripted source and recorded notices, and ItemText against each
 * value form. A ScriptedSource records every item list it is asked for, then returns a fixed read
 * list or throws a connection Failure. The table test starts each case from kBefore, so untouched
 * boxes show their previous texts. It then compares the boxes, the notice texts, the returned
 * failure and the single request made.
 */
#include "settings/opc_fetch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/opcua/opcua_status.h"
#include "testsupport/expect_failure.h"
#include "testsupport/scripted_messages.h"

namespace velmori {

// Lets gtest print TagInfoBoxes in failure messages; it must sit in velmori for argument-dependent
// lookup to find it.
void PrintTo(const TagInfoBoxes& b, std::ostream* os) {
  *os << "{" << b.comment << " | " << b.max << " | " << b.min << " | " << b.unit << "}";
}

namespace {

// Answers with the reads it was given, or fails as a connection would.
class ScriptedSource : public OpcItemSource {
 public:
  std::vector<OpcItemRead> reads;
  bool fail = false;
  // Each call's item list, recorded before any failure, so a failing source still counts as asked.
  std::vector<std::vector<std::string>> asked;

  std::vector<OpcItemRead> ReadItems(const std::vector<std::string>& items) override {
    asked.push_back(items);
    if (fail) {
      // The description carries "localhost:4840", which SaysWhatStoppedIt looks for in the
      // returned text.
      throw Failure(opcua::FailureNumber(opcua::status::kBadConnectionRejected), "OpcUa.Connect",
                    "cannot connect to localhost:4840");
    }
    return reads;
  }
};

OpcItemRead Text(std::string s) { return {true, std::move(s)}; }
OpcItemRead Number(double v) { return {true, v}; }
// Readable but with no text form, which stops the fetch, unlike Unreadable, which only raises the
// item's notice.
OpcItemRead NoTextForm() { return {true, std::monostate()}; }
OpcItemRead Unreadable() { return {false, std::monostate()}; }

const TagInfoBoxes kBefore{"old comment", "old max", "old min", "old unit"};
constexpr char kGeneral[] = "情報が取得できませんでした";

TEST(FetchTagInfoTest, FillsTheBoxesItemByItem) {
  const struct {
    const char* name;
    std::vector<OpcItemRead> reads;
    bool source_fails;
    TagInfoBoxes after;
    std::vector<std::string> notices;
  } cases[] = {
      {"all four read",
       {Text("  Boiler feed  "), Number(250.5), Number(-12.25), Text("m3/h")},
       false,
       {"Boiler feed", "250.5", "-12.25", "m3/h"},
       {}},
      {"the unit missing",
       {Text("Steam"), Number(1.6), Number(0), Unreadable()},
       false,
       {"Steam", "1.6", "0", "old unit"},
       {"単位が取得できませんでした"}},
      {"all four missing, four notices in order",
       {Unreadable(), Unreadable(), Unreadable(), Unreadable()},
       false,
       kBefore,
       {"タグ説明が取得できませんでした", "最大値が取得できませんでした",
        "最小値が取得できませんでした", "単位が取得できませんでした"}},
      {"no connection", {}, true, kBefore, {kGeneral}},
      {"a value with no text form stops the fetch; earlier boxes stay written",
       {Text("Spare"), NoTextForm(), Number(0), Text("-")},
       false,
       {"Spare", "old max", "old min", "old unit"},
       {kGeneral}},
      {"an item's notice, then a stop",
       {Unreadable(), Number(7), NoTextForm(), Text("A")},
       false,
       {"old comment", "7", "old min", "old unit"},
       {"タグ説明が取得できませんでした", kGeneral}},
      {"a number that is not finite",
       {Text("x"), Number(std::numeric_limits<double>::infinity()), Number(0), Text("A")},
       false,
       {"x", "old max", "old min", "old unit"},
       {kGeneral}},
      {"a source that answers for fewer items", {Text("x")}, false, kBefore, {kGeneral}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource source;
    source.reads = c.reads;
    source.fail = c.source_fails;
    ScriptedMessages messages;
    TagInfoBoxes boxes = kBefore;

    const std::optional<std::string> failure = FetchTagInfo("FIC101", source, messages, boxes);

    EXPECT_EQ(boxes, c.after);
    EXPECT_EQ(messages.texts(), c.notices);
    // A failure is expected exactly when the last notice is the general one, so item notices alone
    // never return one.
    const bool general = !c.notices.empty() && c.notices.back() == kGeneral;
    EXPECT_EQ(failure.has_value(), general);
    // Every notice, item or general, uses the title "確認", an OK button and no icon.
    for (const auto& asked : messages.asked()) {
      EXPECT_EQ(asked.title, "確認");
      EXPECT_EQ(asked.buttons, MsgButtons::kOk);
      EXPECT_EQ(asked.icon, MsgIcon::kNone);
    }
    // Exactly one request, even when the source fails or answers short.
    ASSERT_EQ(source.asked.size(), 1u);
    EXPECT_EQ(source.asked[0],
              (std::vector<std::string>{"FIC101.Description", "FIC101.HiValueLimit",
                                        "FIC101.LoValueLimit", "FIC101.Units"}));
  }
}

TEST(FetchTagInfoTest, SaysWhatStoppedIt) {
  ScriptedSource source;
  // The max item has no text form, so the returned text must name "NV606.HiValueLimit" from the
  // rewrap.
  source.reads = {Text("Spare"), NoTextForm(), Number(0), Text("-")};
  ScriptedMessages messages;
  TagInfoBoxes boxes;
  const std::optional<std::string> failure = FetchTagInfo("NV606", source, messages, boxes);
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("NV606.HiValueLimit"), std::string::npos) << *failure;

  // Same source, now failing: the returned text carries the connection Failure's description.
  source.fail = true;
  EXPECT_NE(FetchTagInfo("NV606", source, messages, boxes)->find("localhost:4840"),
            std::string::npos);
}

TEST(FetchTagInfoTest, AnEmptyTagNameAsksNothing) {
  ScriptedSource source;
  ScriptedMessages messages;
  TagInfoBoxes boxes = kBefore;
  // An empty name is not a failure: nothing is returned, the source is never called and the boxes
  // stay as they were.
  EXPECT_EQ(FetchTagInfo("", source, messages, boxes), std::nullopt);
  EXPECT_EQ(messages.texts(), std::vector<std::string>{"タグ名を入力して下さい"});
  EXPECT_EQ(messages.asked()[0].title, "確認");
  EXPECT_TRUE(source.asked.empty());
  EXPECT_EQ(boxes, kBefore);
}

// Numbers round to fifteen significant digits (1/3 gives 0.333333333333333) and take an exponent
// form outside the plain range: 0.0001 stays plain, 0.00001 becomes 1E-05, and 1234567890123456
// becomes 1.23456789012346E+15.
TEST(ItemTextTest, ValueForms) {
  const struct {
    OpcItemValue value;
    const char* text;
  } cases[] = {
      {std::string("  冷却水 出口温度  "), "冷却水 出口温度"},
      {std::string("　全角の空白は残る　"), "　全角の空白は残る　"},
      {std::string("\ttab\t"), "\ttab\t"},
      {std::string("   "), ""},
      {std::string(""), ""},
      {std::string(" 1.50 "), "1.50"},  // a text stays as it is, only trimmed
      {100.0, "100"},
      {250.5, "250.5"},
      {-12.25, "-12.25"},
      {-0.0, "0"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {1e20, "1E+20"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E+15"},
      {1.0 / 3.0, "0.333333333333333"},
      {true, "True"},
      {false, "False"},
      {MakeDateTime(2024, 1, 5, 9, 30, 15), "2024/01/05 9:30:15"},
      {MakeDateTime(2024, 12, 25, 23, 5), "2024/12/25 23:05:00"},
      {MakeDateTime(2024, 1, 5), "2024/01/05"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ItemText(c.value), c.text);
  }
  // A value with no text form fails with kTypeMismatch; a NaN fails with kOverflow instead.
  test::ExpectFailure(err::kTypeMismatch, [] { ItemText(std::monostate()); });
  test::ExpectFailure(err::kOverflow, [] { ItemText(std::nan("")); });
}

}  // namespace
}  // namespace velmori
