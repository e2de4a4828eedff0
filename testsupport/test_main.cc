// Every test program's entry: GoogleTest's, and with --velmori_list_needs=FILE
// the needs its tests declare, written to FILE for the labels
// (testsupport/test_needs.h), running no test.

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/test_needs.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  constexpr char kListNeeds[] = "--velmori_list_needs=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kListNeeds, sizeof kListNeeds - 1) != 0) continue;
    const std::string listing = velmori::test::NeedsListing();
    std::FILE* file = std::fopen(argv[i] + sizeof kListNeeds - 1, "w");
    const bool written =
        file != nullptr && std::fwrite(listing.data(), 1, listing.size(), file) == listing.size();
    if (file != nullptr && std::fclose(file) != 0) return 1;
    return written ? 0 : 1;
  }
  return RUN_ALL_TESTS();
}
