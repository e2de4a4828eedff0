#ifndef VELMORI_TESTSUPPORT_EXPECT_FAILURE_H_
#define VELMORI_TESTSUPPORT_EXPECT_FAILURE_H_

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/base/error.h"

namespace velmori::test {

// Where a check was called from. std::source_location would do, but the
// sanitizer build's clang lacks it with this standard library; the
// builtins both compilers have give the caller's file and line.
struct CallSite {
  const char* file;
  int line;
};
// As a default argument, the builtins name the line that called.
inline CallSite Caller(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  return {file, line};
}

// Runs `fn` and expects it to throw a Failure numbered `number` whose
// description holds each of `texts`. Returns the failure for further
// checks, or nullopt when none was thrown. A mismatch is reported at the
// caller's line.
std::optional<Failure> ExpectFailure(int number, const std::function<void()>& fn,
                                     std::initializer_list<std::string> texts = {},
                                     CallSite where = Caller());

// The same, and the failure names `source` as what raised it.
std::optional<Failure> ExpectFailureFrom(const std::string& source, int number,
                                         const std::function<void()>& fn,
                                         std::initializer_list<std::string> texts = {},
                                         CallSite where = Caller());

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_EXPECT_FAILURE_H_
