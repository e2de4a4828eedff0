#ifndef VELMORI_TESTSUPPORT_TEST_NEEDS_H_
#define VELMORI_TESTSUPPORT_TEST_NEEDS_H_

// What a test needs beyond its own process, declared beside its suite:
//
//   VELMORI_TEST_NEEDS(PgSchemaTest, kServer);
//
// A test program lists every test's needs (--velmori_list_needs=FILE,
// written after each build), and CTest's labels come from that list
// (cmake/test_labels.cmake): a test that declares nothing is a quick one.
// The support routines that reach the server cluster or mount the
// power-cut file system fail a running test that did not declare the
// need, so such a test fails in the quick loop instead of running there
// unseen or skipping. The office is started by the code under test, not
// by a routine here: its declaration gives the label alone.

#include <string>
#include <vector>

namespace velmori::test {

enum class Need { kServer, kOffice, kPowerCut };

// The label a need gives its tests: "server", "office" or "powercut".
const char* NeedLabel(Need need);

// Declares that every test of `suite`, a fixture's name, needs `need`.
// Returns true, for the initialiser of the macro's static.
bool DeclareNeed(const char* suite, Need need);

// A test's needs: those declared for its fixture (`suite` with or without
// an instantiation's "Prefix/"), and the server for an instance of an
// engine-parameterised test on the server engine (a name ending in
// "/PostgreSQL"): the parameter is that instance's declaration.
std::vector<Need> NeedsOf(const std::string& suite, const std::string& name);

// Adds a failure to the running test unless it declared `need`; outside a
// test (a benchmark, a suite's own set-up) it does nothing.
void ExpectDeclared(Need need);

// Every test of the program that needs something, a line each: its name
// as GoogleTest lists it ("Suite.Name", no parameter printout), then the
// labels of its needs, all apart by single spaces.
std::string NeedsListing();

}  // namespace velmori::test

#define VELMORI_TEST_NEEDS(suite, need)                                    \
  [[maybe_unused]] static const bool velmori_test_needs_##suite##_##need = \
      ::velmori::test::DeclareNeed(#suite, ::velmori::test::Need::need)

#endif  // VELMORI_TESTSUPPORT_TEST_NEEDS_H_
