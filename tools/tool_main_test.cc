/*
 * Tests RunTool. Work that returns gives its own status and prints nothing. A Failure is printed
 * in each FailureWording with the lead as given. Any other std::exception prints its what() the
 * same in both wordings, and every thrown exception ends in 1.
 */
#include "tools/tool_main.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/error.h"

namespace velmori {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

TEST(RunToolTest, TheWorksOwnStatusAndNothingSaid) {
  for (int status : {0, 1, 2}) {
    CaptureStderr();
    // Statuses 1 and 2 pass through unchanged, so 1 alone does not mean a failure was told.
    EXPECT_EQ(RunTool("tool", [&] { return status; }), status);
    EXPECT_EQ(GetCapturedStderr(), "");
  }
}

TEST(RunToolTest, AFailureIsToldInEachWordingAndEndsInOne) {
  struct Case {
    const char* lead;
    FailureWording wording;
    const char* told;
  };
  const Case cases[] = {
      {"db-maint", FailureWording::kDescriptionNumber, "db-maint: no such file (53)\n"},
      {"\ndemo-setup", FailureWording::kDescriptionNumber, "\ndemo-setup: no such file (53)\n"},
      {"mkinstall: failed", FailureWording::kNumberSource,
       "mkinstall: failed (53 source): no such file\n"},
  };
  for (const Case& c : cases) {
    CaptureStderr();
    const int status = RunTool(
        c.lead, []() -> int { throw Failure(err::kFileNotFound, "source", "no such file"); },
        c.wording);
    EXPECT_EQ(GetCapturedStderr(), c.told);
    EXPECT_EQ(status, 1);
  }
}

TEST(RunToolTest, AnyOtherExceptionIsToldByWhatItSays) {
  for (FailureWording wording :
       {FailureWording::kDescriptionNumber, FailureWording::kNumberSource}) {
    CaptureStderr();
    const int status = RunTool(
        "mkinstall: failed", []() -> int { throw std::runtime_error("disk gone"); }, wording);
    EXPECT_EQ(GetCapturedStderr(), "mkinstall: failed: disk gone\n");
    EXPECT_EQ(status, 1);
  }
}

}  // namespace
}  // namespace velmori
