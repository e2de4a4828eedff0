#ifndef VELMORI_TESTSUPPORT_EXPECT_FAILURE_H_
#define VELMORI_TESTSUPPORT_EXPECT_FAILURE_H_

#include <functional>
#include <initializer_list>
#include <optional>
#include <source_location>
#include <string>

#include "platform/error.h"

namespace velmori::test {

// Runs `fn` and expects it to throw a Failure numbered `number` whose
// description holds each of `texts`. Returns the failure for further
// checks, or nullopt when none was thrown. A mismatch is reported at the
// caller's line.
std::optional<Failure> ExpectFailure(int number, const std::function<void()>& fn,
                                     std::initializer_list<std::string> texts = {},
                                     std::source_location where = std::source_location::current());

// The same, and the failure names `source` as what raised it.
std::optional<Failure> ExpectFailureFrom(
    const std::string& source, int number, const std::function<void()>& fn,
    std::initializer_list<std::string> texts = {},
    std::source_location where = std::source_location::current());

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_EXPECT_FAILURE_H_
