/*
 * Keeps a registry from fixture names to declared needs. The registry is filled by the
 * VELMORI_TEST_NEEDS static initialisers through DeclareNeed. NeedsOf combines a fixture's
 * declared needs with the server need implied by a "/PostgreSQL" parameter instance.
 * ExpectDeclared checks the running test against that result, and NeedsListing turns it into one
 * line per test for the labels.
 */
#include "testsupport/test_needs.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace velmori::test {
namespace {

// Filled by the declarations' static initialisers, so made at first use.
std::map<std::string, std::set<Need>>& Declared() {
  static std::map<std::string, std::set<Need>> declared;
  return declared;
}

// The server engine's parameter name (core/testing's DbEngineParamName).
constexpr char kServerInstance[] = "/PostgreSQL";

// A tail longer than the text gives false. For example, "Opens/PostgreSQL" ends with
// "/PostgreSQL", but "PostgreSQLWithoutItsSlash" does not.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "Engines/DbEngineTest" is an instance of DbEngineTest.
std::string FixtureOf(const std::string& suite) { return suite.substr(suite.find('/') + 1); }

// Each need's label for listings, and the enumerator spelling that failure messages quote in the
// macro they suggest.
struct NeedNames {
  Need need;
  const char* label;
  const char* enumerator;
};
constexpr NeedNames kNeedNames[] = {{Need::kServer, "server", "kServer"},
                                    {Need::kOffice, "office", "kOffice"},
                                    {Need::kPowerCut, "powercut", "kPowerCut"}};

// Precondition: every Need has a row in kNeedNames, because the find_if result is dereferenced
// unchecked.
const NeedNames& NamesOf(Need need) {
  return *std::find_if(std::begin(kNeedNames), std::end(kNeedNames),
                       [&](const NeedNames& n) { return n.need == need; });
}

}  // namespace

const char* NeedLabel(Need need) { return NamesOf(need).label; }

// operator[] creates the suite's set on its first declaration, and the set ignores a need declared
// twice.
bool DeclareNeed(const char* suite, Need need) {
  Declared()[suite].insert(need);
  return true;
}

// The result is in enum order because it comes from a std::set, so DeclaredTwiceTest gives
// {kServer, kOffice} whatever the declaration order.
std::vector<Need> NeedsOf(const std::string& suite, const std::string& name) {
  std::set<Need> needs;
  // FixtureOf drops everything up to the first '/', so "Engines/DeclaredServerTest" becomes
  // "DeclaredServerTest". With no '/', npos plus one wraps to 0 and the whole name is kept.
  if (auto it = Declared().find(FixtureOf(suite)); it != Declared().end()) needs = it->second;
  if (EndsWith(name, kServerInstance)) needs.insert(Need::kServer);
  return {needs.begin(), needs.end()};
}

void ExpectDeclared(Need need) {
  const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
  if (running == nullptr) return;
  const std::string suite = running->test_suite_name();
  const std::vector<Need> needs = NeedsOf(suite, running->name());
  if (std::find(needs.begin(), needs.end(), need) != needs.end()) return;
  // ADD_FAILURE is non-fatal, so the test goes on. The suggested macro names the fixture without
  // an instantiation prefix, matching what DeclareNeed keys on.
  ADD_FAILURE() << suite << "." << running->name() << " needs the " << NeedLabel(need)
                << " without declaring it, so it would run as a quick test: add VELMORI_TEST_NEEDS("
                << FixtureOf(suite) << ", " << NamesOf(need).enumerator
                << ") beside it (testsupport/test_needs.h)";
}

// Tests with no needs are skipped, so a quick test never appears. A test's labels follow the enum
// order given by NeedsOf.
std::string NeedsListing() {
  std::string listing;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(t);
      const std::vector<Need> needs = NeedsOf(test.test_suite_name(), test.name());
      if (needs.empty()) continue;
      listing += std::string(test.test_suite_name()) + "." + test.name();
      for (Need need : needs) listing += std::string(" ") + NeedLabel(need);
      listing += "\n";
    }
  }
  return listing;
}

}  // namespace velmori::test
