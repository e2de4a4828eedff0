#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/db/db.h"
#include "testsupport/expect_failure.h"

namespace velmori::db {
namespace {

TEST(ValueTest, NullIsNeitherZeroNorEmpty) {
  EXPECT_TRUE(Value().IsNull());
  EXPECT_FALSE(Value("").IsNull());
  EXPECT_FALSE(Value(0).IsNull());
  EXPECT_FALSE(Value() == Value(""));
  EXPECT_FALSE(Value() == Value(0));
  EXPECT_EQ(Value().AsText(), "");
}

TEST(ValueTest, Numbers) {
  struct Case {
    Value v;
    int64_t integer;
    double real;
  } cases[] = {
      {Value(7), 7, 7.0},
      {Value(2.5), 2, 2.5},  // half to even
      {Value(3.5), 4, 3.5},
      {Value(-2.5), -2, -2.5},
      {Value(-2.6), -3, -2.6},
      {Value(" 12.50 "), 12, 12.5},
      {Value("0.00"), 0, 0.0},
      {Value("-3"), -3, -3.0},
      {Value("+4"), 4, 4.0},
      {Value("1.5E2"), 150, 150.0},
      {Value("9007199254740993"), 9007199254740993, 9007199254740992.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v.AsText());
    EXPECT_EQ(c.v.AsInteger(), c.integer);
    EXPECT_DOUBLE_EQ(c.v.AsDouble(), c.real);
  }
}

TEST(ValueTest, MismatchesAndOverflow) {
  for (const Value& v : {Value(), Value(""), Value("*"), Value("1,5"), Value("inf"), Value("1e"),
                         Value(MakeDateTime(2024, 1, 5))}) {
    SCOPED_TRACE(v.AsText());
    test::ExpectFailure(err::kTypeMismatch, [&] { v.AsDouble(); });
    EXPECT_THROW(v.AsInteger(), Failure);
  }
  test::ExpectFailure(err::kOverflow, [] { Value(1e19).AsInteger(); });
  EXPECT_THROW(Value(5).AsDateTime(), Failure);
  EXPECT_THROW(Value("2024/2/30").AsDateTime(), Failure);
}

TEST(ValueTest, TextForms) {
  EXPECT_EQ(Value(int64_t{-42}).AsText(), "-42");
  EXPECT_EQ(Value(12.5).AsText(), "12.5");
  EXPECT_EQ(Value(0.1 + 0.2).AsText(), "0.3");
  EXPECT_EQ(Value(-0.0).AsText(), "0");
  EXPECT_EQ(Value(1e20).AsText(), "1E+20");
  EXPECT_EQ(Value("0.00").AsText(), "0.00");
  EXPECT_EQ(Value(MakeDateTime(2024, 1, 5, 7, 5, 0)).AsText(), "2024/01/05 7:05:00");
  EXPECT_EQ(Value(MakeDateTime(2024, 1, 5)).AsText(), "2024/01/05");
  EXPECT_EQ(Value("2024/1/5 7:00").AsDateTime(), MakeDateTime(2024, 1, 5, 7));
}

}  // namespace
}  // namespace velmori::db
