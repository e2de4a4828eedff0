#include "testsupport/test_needs.h"

#include <algorithm>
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

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

const char* NeedLabel(Need need) {
  switch (need) {
    case Need::kServer: return "server";
    case Need::kOffice: return "office";
    case Need::kPowerCut: return "powercut";
  }
  return "";
}

bool DeclareNeed(const char* suite, Need need) {
  Declared()[suite].insert(need);
  return true;
}

std::vector<Need> NeedsOf(const std::string& suite, const std::string& name) {
  std::set<Need> needs;
  const std::string fixture = suite.substr(suite.find('/') + 1);
  if (auto it = Declared().find(fixture); it != Declared().end()) needs = it->second;
  if (EndsWith(name, kServerInstance)) needs.insert(Need::kServer);
  return {needs.begin(), needs.end()};
}

void ExpectDeclared(Need need) {
  const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
  if (running == nullptr) return;
  const std::vector<Need> needs = NeedsOf(running->test_suite_name(), running->name());
  if (std::find(needs.begin(), needs.end(), need) != needs.end()) return;
  const std::string suite = running->test_suite_name();
  ADD_FAILURE() << suite << "." << running->name() << " needs the " << NeedLabel(need)
                << " without declaring it, so it would run as a quick test: add "
                << "VELMORI_TEST_NEEDS(" << suite.substr(suite.find('/') + 1) << ", "
                << (need == Need::kServer   ? "kServer"
                    : need == Need::kOffice ? "kOffice"
                                            : "kPowerCut")
                << ") beside it (testsupport/test_needs.h)";
}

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
