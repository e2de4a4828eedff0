#include "testsupport/test_needs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "testsupport/pg_database.h"
#include "testsupport/power_cut.h"

namespace velmori::test {
namespace {

// Suites with no tests here: only their declarations, for NeedsOf.
VELMORI_TEST_NEEDS(DeclaredServerTest, kServer);
VELMORI_TEST_NEEDS(DeclaredTwiceTest, kServer);
VELMORI_TEST_NEEDS(DeclaredTwiceTest, kOffice);

TEST(TestNeedsTest, ATestNeedsWhatItsFixtureDeclaresAndAServerInstanceTheServer) {
  using Needs = std::vector<Need>;
  const struct {
    const char* suite;
    const char* name;
    Needs needs;
  } kCases[] = {
      {"DeclaredServerTest", "Opens", {Need::kServer}},
      {"Engines/DeclaredServerTest", "Opens/SQLite", {Need::kServer}},
      {"DeclaredTwiceTest", "Runs", {Need::kServer, Need::kOffice}},
      {"Engines/UndeclaredTest", "Opens/PostgreSQL", {Need::kServer}},
      {"Engines/UndeclaredTest", "Opens/SQLite", {}},
      {"UndeclaredTest", "PostgreSQLWithoutItsSlash", {}},
      {"Other/DeclaredServerTestToo", "Opens", {}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(NeedsOf(c.suite, c.name), c.needs) << c.suite << "." << c.name;
  }
}

// The planted test: it reaches the cluster, or the power-cut file system,
// without declaring it, as a new test forgetting its declaration would.
// It fails whether or not a cluster is there, and the listing the labels
// come from leaves it a quick one.
TEST(TestNeedsTest, AnUndeclaredTestReachingAServiceFailsAndIsListedAsQuick) {
  EXPECT_NONFATAL_FAILURE(PgAvailable(), "needs the server without declaring it");
  EXPECT_NONFATAL_FAILURE(PowerCutUnavailable(), "VELMORI_TEST_NEEDS(TestNeedsTest, kPowerCut)");
  EXPECT_EQ(NeedsListing().find("TestNeedsTest"), std::string::npos);
}

}  // namespace
}  // namespace velmori::test
