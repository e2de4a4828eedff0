/*
 * Runs a callable that should throw a Failure, checks its number and that its description contains
 * each given text, and returns it; the source variant also checks what raised it. Traces tag each
 * mismatch with the caller's file and line.
 */
#include "testsupport/expect_failure.h"

#include <gtest/gtest.h>

namespace velmori::test {

std::optional<Failure> ExpectFailure(int number, const std::function<void()>& fn,
                                     std::initializer_list<std::string> texts, CallSite where) {
  const ::testing::ScopedTrace trace(where.file, where.line,
                                     "expected failure " + std::to_string(number));
  try {
    fn();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), number) << f.what();
    for (const std::string& t : texts) {
      EXPECT_NE(f.description().find(t), std::string::npos) << f.what() << " lacks " << t;
    }
    return f;
  }
  // Reached only when fn returned normally; an exception of another type propagates.
  ADD_FAILURE() << "no failure";
  return std::nullopt;
}

std::optional<Failure> ExpectFailureFrom(const std::string& source, int number,
                                         const std::function<void()>& fn,
                                         std::initializer_list<std::string> texts, CallSite where) {
  std::optional<Failure> f = ExpectFailure(number, fn, texts, where);
  if (f) {
    // A new trace is needed because the first ended inside ExpectFailure.
    const ::testing::ScopedTrace trace(where.file, where.line, "");
    EXPECT_EQ(f->source(), source) << f->what();
  }
  return f;
}

}  // namespace velmori::test
