/*
 * Runs ConfigValueFault over a table of [DB] Name values, each paired with the words its fault
 * must contain, or with none. It then checks the byte bound of two other keys.
 */
#include "core/config/config_value_check.h"

#include <gtest/gtest.h>

#include <string>

namespace velmori {
namespace {

std::string Repeat(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Worked case: 2049 repeats of 工 make 4098 code page 932 bytes, two over the 4096 bound, so the
// message reports 4098.
TEST(ConfigValueCheckTest, WhatTheProgramsCouldNotReadWholeIsNamed) {
  const std::string uri = "postgresql://velmori@plant-db:5432/velmori?sslmode=verify-full";
  const struct {
    const char* name;
    std::string value;
    const char* fault;  // "" for none
  } cases[] = {
      {"a URI", uri, ""},
      {"empty", "", ""},
      {"up to the bound", Repeat("x", kDatabasePlaceBytes), ""},
      {"counted in code page 932", Repeat("ｱ", kDatabasePlaceBytes), ""},
      {"blanks around it, which readers drop", "  " + uri + " ", ""},
      {"one byte over", Repeat("x", kDatabasePlaceBytes + 1), "read up to 4096 bytes"},
      {"double-byte characters over", Repeat("工", kDatabasePlaceBytes / 2 + 1),
       "this value has 4098"},
      {"a line break", uri + "\n[SERVER]", "cannot hold a line break"},
      {"a NUL", uri + std::string(1, '\0'), "cannot hold a line break"},
      {"a character code page 932 lacks", uri + "&sslrootcert=/certs/\xF0\x9F\x94\x92.crt",
       "outside code page 932"},
  };
  // SCOPED_TRACE tags any failure with the case's name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fault = ConfigValueFault(keys::kDbName, c.value);
    // An empty expected fault means the value must be accepted.
    if (*c.fault == '\0') {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
      // rfind at position 0 tests that the message begins with the key's name.
      EXPECT_EQ(fault.rfind("[DB] Name ", 0), 0u) << fault;
    }
  }
  // Any other key keeps its 127 bytes.
  EXPECT_EQ(ConfigValueFault(keys::kTitleName, std::string(127, 'x')), "");
  // 128 bytes is one past the bound this key accepts.
  EXPECT_NE(ConfigValueFault(keys::kTitleName, std::string(128, 'x')), "");
  // The backup database name takes the same bound as [DB] Name, not the default one.
  EXPECT_EQ(ConfigValueFault(keys::kBackUpDbName, std::string(kDatabasePlaceBytes, 'x')), "");
}

}  // namespace
}  // namespace velmori
