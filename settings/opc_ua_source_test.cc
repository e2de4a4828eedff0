/*
 * Checks the endpoint URL built from server and node names, and the conversion of server values
 * into item reads, running the date-time cases under a fixed time zone.
 */
#include "settings/opc_ua_source.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <limits>
#include <string>

namespace velmori {
namespace {

// The scheme test ignores case and keeps the URL as given. A bracketed host marks an address with
// a colon, and an empty server name counts as a name.
TEST(OpcEndpointUrlTest, ServerAndNodeNames) {
  const struct {
    const char* server;
    const char* node;
    const char* url;
  } cases[] = {
      {"SV.OPCDAServer.1", "", "opc.tcp://localhost:4840"},
      {"SV.OPCDAServer.1", "SCADA01", "opc.tcp://SCADA01:4840"},
      {"", "192.168.10.5", "opc.tcp://192.168.10.5:4840"},
      {"SV.OPCDAServer.1", "fe80::1", "opc.tcp://[fe80::1]:4840"},
      {"opc.tcp://scada:48010/UA/Server", "ignored", "opc.tcp://scada:48010/UA/Server"},
      {"OPC.TCP://scada", "", "OPC.TCP://scada"},
      {"http://scada:4840", "", "opc.tcp://localhost:4840"},  // not an opc.tcp URL: a name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpcEndpointUrl(c.server, c.node), c.url) << c.server << " / " << c.node;
  }
}

// A scalar DataValue, with a Good status unless one is given.
opcua::DataValue Value(opcua::BuiltinType type, opcua::Variant::Scalar scalar,
                       opcua::StatusCode status = opcua::status::kGood) {
  opcua::DataValue v;
  v.status = status;
  v.value.type = type;
  v.value.scalar = std::move(scalar);
  return v;
}

TEST(ItemFromDataValueTest, ScalarsKeepTheirContent) {
  // The plant's clock runs nine hours ahead of UTC.
  const char* old_tz = getenv("TZ");
  const std::string saved_tz = old_tz != nullptr ? old_tz : "";
  // POSIX TZ offsets count west as positive, so "JST-9" is nine hours ahead of UTC; the previous
  // value is put back at the end.
  setenv("TZ", "JST-9", 1);
  tzset();
  using T = opcua::BuiltinType;
  using opcua::UtcTicks;
  // Worked numbers: 123456789.0f holds 123456792, whose seven digits read 123456800. The uint64
  // maximum rounds to 2^64 as a double. 133489026157000000 ticks are 13348902615 s from 1601, or
  // 1704429015 s from 1970, which is 13:30:15 at UTC+9. The int64 maximum of ticks lands past the
  // year 9999, so it loses its text form but stays readable.
  const struct {
    const char* name;
    opcua::DataValue value;
    bool readable;
    OpcItemValue item;
  } cases[] = {
      {"string", Value(T::kString, std::string(" m3/h ")), true, std::string(" m3/h ")},
      {"localized text", Value(T::kLocalizedText, std::string("Pump")), true, std::string("Pump")},
      {"double", Value(T::kDouble, 250.5), true, 250.5},
      {"float keeps its seven digits", Value(T::kFloat, 0.1f), true, 0.1},
      {"float, large", Value(T::kFloat, 123456789.0f), true, 123456800.0},
      {"int32", Value(T::kInt32, int64_t{-5000}), true, -5000.0},
      {"uint64", Value(T::kUInt64, uint64_t{18446744073709551615u}), true, 18446744073709551616.0},
      {"boolean", Value(T::kBoolean, true), true, true},
      {"boolean false", Value(T::kBoolean, false), true, false},
      // 2024-01-05 04:30:15.7 UTC, to the second it lies in.
      {"date-time", Value(T::kDateTime, UtcTicks{133489026157000000}), true,
       MakeDateTime(2024, 1, 5, 13, 30, 15)},
      {"date-time, local midnight", Value(T::kDateTime, UtcTicks{133488540000000000}), true,
       MakeDateTime(2024, 1, 5)},
      {"date-time past the calendar",
       Value(T::kDateTime, UtcTicks{std::numeric_limits<int64_t>::max()}), true, std::monostate()},
      {"status code", Value(T::kStatusCode, uint64_t{0x80340000}), true, 2150891520.0},
      {"null", Value(T::kNull, std::monostate()), true, std::monostate()},
      {"uncertain status still a value", Value(T::kDouble, 1.5, 0x40000000), true, 1.5},
      {"bad status", Value(T::kDouble, 1.5, opcua::status::kBadNodeIdUnknown), false,
       std::monostate()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OpcItemRead read = ItemFromDataValue(c.value);
    EXPECT_EQ(read.readable, c.readable);
    EXPECT_EQ(read.value, c.item);
  }

  // An array has no text form even when its status is Good.
  opcua::DataValue array = Value(opcua::BuiltinType::kString, std::monostate());
  array.value.is_array = true;
  array.value.strings = {"a", "b"};
  EXPECT_EQ(ItemFromDataValue(array).value, OpcItemValue());

  // Restores TZ, unsetting it when none was set, and reloads it with tzset.
  if (old_tz != nullptr) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace velmori
