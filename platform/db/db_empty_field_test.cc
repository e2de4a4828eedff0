/*
 * Checks which values count as an empty field.
 */
#include "platform/db/db_empty_field.h"

#include <gtest/gtest.h>

namespace velmori::db {
namespace {

TEST(EmptyFieldTest, NullAndAnEmptyTextAreEmptyANumberNever) {
  EXPECT_TRUE(IsEmptyField(Value()));
  EXPECT_TRUE(IsEmptyField(Value("")));
  // A lone space is text, so it counts as filled.
  EXPECT_FALSE(IsEmptyField(Value(" ")));
  EXPECT_FALSE(IsEmptyField(Value(0)));
  EXPECT_FALSE(IsEmptyField(Value(0.0)));
}

}  // namespace
}  // namespace velmori::db
