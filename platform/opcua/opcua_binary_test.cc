/*
 * Tests the binary primitives and the value decoders built on them (NodeId, Variant, DataValue,
 * DiagnosticInfo) against hand-written byte strings. Well-formed bytes must decode to the expected
 * values and be consumed completely. Malformed bytes must raise BadDecodingError through
 * test::ExpectFailure, and one test checks the exact text of that message.
 */
#include "platform/opcua/opcua_binary.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/base/error.h"
#include "platform/opcua/opcua_status.h"
#include "platform/opcua/opcua_types.h"
#include "testsupport/expect_failure.h"

namespace velmori::opcua {
namespace {

// Builds a byte string from small integers, so the cases can be written byte by byte, with 0x80
// and above kept as raw bytes.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// The failure number every malformed input must produce.
const int kMalformed = FailureNumber(status::kBadDecodingError);

TEST(BinaryTest, PrimitivesRoundTripLittleEndian) {
  BinaryWriter w;
  w.Byte(0xAB);
  w.UInt16(0x1234);
  w.UInt32(0xDEADBEEF);
  w.Int64(-2);
  w.Double(-12.25);
  // A non-ASCII text; its length prefix counts UTF-8 bytes, not characters.
  w.String("冷却");
  w.NullString();
  // Checks the byte order on the wire: each integer comes out least significant byte first.
  EXPECT_EQ(w.bytes().substr(0, 7), Bytes({0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE}));

  BinaryReader r(w.bytes(), "test");
  EXPECT_EQ(r.Byte(), 0xAB);
  EXPECT_EQ(r.UInt16(), 0x1234);
  EXPECT_EQ(r.UInt32(), 0xDEADBEEFu);
  EXPECT_EQ(r.Int64(), -2);
  EXPECT_EQ(r.Double(), -12.25);
  EXPECT_EQ(r.String(), "冷却");
  EXPECT_EQ(r.String(), std::nullopt);
  EXPECT_EQ(r.remaining(), 0u);
}

// Each case fails on its length alone. The 2 GiB text has no bytes after its prefix and is refused
// before any buffer is sized for it.
TEST(BinaryTest, LengthsAreCheckedBeforeAnythingIsRead) {
  const struct {
    const char* name;
    std::string bytes;
    bool array;
  } cases[] = {
      {"integer cut short", Bytes({1, 2, 3}), false},
      {"text longer than what is left", Bytes({5, 0, 0, 0, 'a', 'b'}), false},
      {"text of 2 GiB", Bytes({0xFF, 0xFF, 0xFF, 0x7F}), false},
      {"text length below -1", Bytes({0xFE, 0xFF, 0xFF, 0xFF}), false},
      {"array of more elements than bytes", Bytes({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},
      {"array length below -1", Bytes({0x00, 0x00, 0x00, 0x80}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryReader r(c.bytes, "test");
    test::ExpectFailure(kMalformed, [&] {
      // Picks the read from the bytes: the array cases use ArrayLength, a case under 4 bytes reads
      // a bare UInt32, and the others read a String.
      if (c.array) {
        r.ArrayLength(4);
      } else if (c.bytes.size() < 4) {
        r.UInt32();
      } else {
        r.String();
      }
    });
  }
  // The first length, 0xFFFFFFFF, is -1, a null array read as 0. The second, 2, fits because the 8
  // bytes left hold two 4-byte elements.
  const std::string r_bytes = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
  BinaryReader r(r_bytes, "test");
  EXPECT_EQ(r.ArrayLength(4), 0u);  // a null array
  EXPECT_EQ(r.ArrayLength(4), 2u);
}

// After the 2-byte UInt16, the text announces 9 bytes but only 1 follows. The message names the
// reader, the byte where the length began, and both counts.
TEST(BinaryTest, AFailureSaysWhatAndWhere) {
  const std::string bytes = Bytes({1, 0, 9, 0, 0, 0, 'a'});
  BinaryReader r(bytes, "ReadResponse");
  r.UInt16();
  test::ExpectFailureFrom("OpcUa.Decode", kMalformed, [&] { r.String(); },
                          {"ReadResponse at byte 2: a text of 9 bytes, 1 are left"});
}

// The first byte selects the form. 2255 fits a UInt16, so it is written as CF 08 after namespace
// byte 0. 70000 needs a UInt32 (70 11 01 00) and a UInt16 namespace. The string, GUID and opaque
// forms carry a UInt16 namespace before their payload.
TEST(NodeIdTest, EachFormRoundTrips) {
  const struct {
    NodeId id;
    std::string encoded;
  } cases[] = {
      {NodeId::Numeric(0, 85), Bytes({0x00, 85})},
      {NodeId::Numeric(0, 2255), Bytes({0x01, 0, 0xCF, 0x08})},
      {NodeId::Numeric(3, 70000), Bytes({0x02, 3, 0, 0x70, 0x11, 0x01, 0x00})},
      {NodeId::String(1, "T.Units"), Bytes({0x03, 1, 0, 7, 0, 0, 0}) + "T.Units"},
      {NodeId{2, NodeId::Kind::kGuid, 0, std::string(16, 'g')},
       Bytes({0x04, 2, 0}) + std::string(16, 'g')},
      {NodeId{0, NodeId::Kind::kOpaque, 0, "tok"}, Bytes({0x05, 0, 0, 3, 0, 0, 0}) + "tok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(NodeIdText(c.id));
    BinaryWriter w;
    WriteNodeId(w, c.id);
    EXPECT_EQ(w.bytes(), c.encoded);
    BinaryReader r(c.encoded, "test");
    EXPECT_EQ(ReadNodeId(r), c.id);
  }
  // 0x06 is outside the six forms above and must be refused.
  const std::string unknown_bytes = Bytes({0x06, 0, 0});
  BinaryReader unknown(unknown_bytes, "test");
  test::ExpectFailure(kMalformed, [&] { ReadNodeId(unknown); });
  // An expanded NodeId with its 0x80 flag set is expected to be refused.
  const std::string expanded_bytes = Bytes({0x80, 1});
  BinaryReader expanded(expanded_bytes, "test");
  test::ExpectFailure(kMalformed, [&] { ReadExpandedNodeId(expanded); });
}

// The first byte is the built-in type. Signed kinds widen to int64_t and unsigned kinds to
// uint64_t, and a null string reads as an empty one. Byte strings, extension objects and nested
// variants are stepped over as monostate, yet must still be consumed whole. Example: 78 EC FF FF
// is 0xFFFFEC78, which is -5000.
TEST(VariantTest, ScalarsKeepNumbersAndTexts) {
  using T = BuiltinType;
  const struct {
    const char* name;
    std::string bytes;
    T type;
    Variant::Scalar scalar;
  } cases[] = {
      {"null", Bytes({0}), T::kNull, std::monostate()},
      {"boolean", Bytes({1, 1}), T::kBoolean, true},
      {"sbyte", Bytes({2, 0xFF}), T::kSByte, int64_t{-1}},
      {"byte", Bytes({3, 0xFF}), T::kByte, uint64_t{255}},
      {"int16", Bytes({4, 0x00, 0x80}), T::kInt16, int64_t{-32768}},
      {"uint32", Bytes({7, 0xFF, 0xFF, 0xFF, 0xFF}), T::kUInt32, uint64_t{4294967295u}},
      {"int32", Bytes({6, 0x78, 0xEC, 0xFF, 0xFF}), T::kInt32, int64_t{-5000}},
      {"float", Bytes({10, 0x00, 0x00, 0xC8, 0x42}), T::kFloat, 100.0f},
      {"double", Bytes({11, 0, 0, 0, 0, 0, 0x50, 0x6F, 0x40}), T::kDouble, 250.5},
      {"string", Bytes({12, 3, 0, 0, 0}) + "m/s", T::kString, std::string("m/s")},
      {"null string", Bytes({12, 0xFF, 0xFF, 0xFF, 0xFF}), T::kString, std::string()},
      {"localized text", Bytes({21, 3, 2, 0, 0, 0, 'e', 'n', 2, 0, 0, 0, 'k', 'W'}),
       T::kLocalizedText, std::string("kW")},
      {"date-time", Bytes({13, 1, 2, 3, 4, 5, 6, 7, 8}), T::kDateTime,
       UtcTicks{0x0807060504030201}},
      {"status code", Bytes({19, 0, 0, 0x34, 0x80}), T::kStatusCode, uint64_t{0x80340000}},
      {"xml element", Bytes({16, 4, 0, 0, 0}) + "<a/>", T::kXmlElement, std::string("<a/>")},
      {"byte string, skipped", Bytes({15, 2, 0, 0, 0, 1, 2}), T::kByteString, std::monostate()},
      {"extension object, skipped", Bytes({22, 0x01, 0, 0x41, 0x01, 1, 2, 0, 0, 0, 9, 9}),
       T::kExtensionObject, std::monostate()},
      {"variant in a variant", Bytes({24, 11, 0, 0, 0, 0, 0, 0, 0, 0}), T::kVariant,
       std::monostate()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryReader r(c.bytes, "test");
    const Variant v = ReadVariant(r);
    EXPECT_EQ(v.type, c.type);
    EXPECT_FALSE(v.is_array);
    EXPECT_EQ(v.scalar, c.scalar);
    EXPECT_EQ(r.remaining(), 0u);
  }
}

// 0x8C is the array flag 0x80 with type 12, and its null second element becomes "". 0xC4 adds the
// dimensions flag 0x40 to Int16. The trailing 0xEE shows both elements and both dimensions were
// consumed.
TEST(VariantTest, ArraysOfTextsAndOthers) {
  // The NamespaceArray's form: an array of String.
  const std::string strings = Bytes({0x8C, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 0xFF, 0xFF, 0xFF, 0xFF});
  BinaryReader r(strings, "test");
  const Variant v = ReadVariant(r);
  EXPECT_TRUE(v.is_array);
  EXPECT_EQ(v.strings, (std::vector<std::string>{"a", ""}));

  // A matrix of Int16 with its dimensions, stepped over whole.
  const std::string matrix =
      Bytes({0xC4, 2, 0, 0, 0, 1, 0, 2, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xEE});
  BinaryReader m(matrix, "test");
  EXPECT_EQ(ReadVariant(m).type, BuiltinType::kInt16);
  EXPECT_EQ(m.Byte(), 0xEE);
}

TEST(VariantTest, MalformedValues) {
  std::string deep;
  // Writes kMaxNesting + 2 Variant type bytes, one more level than allowed, before a final null.
  for (int i = 0; i <= kMaxNesting + 1; ++i) deep.push_back(24);  // Variant in Variant ...
  deep.push_back(0);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"unknown type", Bytes({26})},
      {"dimensions of a scalar", Bytes({0x46, 1, 0, 0, 0})},
      {"array of no type", Bytes({0x80, 0, 0, 0, 0})},
      {"array longer than its bytes", Bytes({0x8B, 0xFF, 0xFF, 0xFF, 0x0F, 0})},
      {"localized text mask", Bytes({21, 0x04})},
      {"extension object encoding", Bytes({22, 0x00, 0x00, 0x03})},
      {"nesting too deep", deep},
      {"cut short", Bytes({11, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BinaryReader r(c.bytes, "test");
    test::ExpectFailure(kMalformed, [&] { ReadVariant(r); });
  }
}

// Mask 0x1F announces all five fields, 32 bytes in total. The 1.0 value is 3FF0... written
// backwards, and 00 00 34 80 is the status 0x80340000. The source picoseconds take two bytes (9,
// 9).
TEST(DataValueTest, StatusAndTimestampsByMask) {
  // Value, status, source time and its picoseconds, server time.
  const std::string bytes =
      Bytes({0x1F, 11, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x00, 0x00, 0x34, 0x80, 1, 2,
             3,    4,  5, 6, 7, 8, 9, 9, 1,    2,    3,    4,    5,    6,    7, 8});
  BinaryReader r(bytes, "test");
  const DataValue dv = ReadDataValue(r);
  EXPECT_EQ(dv.status, status::kBadNodeIdUnknown);
  EXPECT_EQ(dv.value.scalar, Variant::Scalar(1.0));
  EXPECT_EQ(r.remaining(), 0u);

  // Mask 0x02 carries only a status, so the value stays null.
  const std::string status_only_bytes = Bytes({0x02, 0x00, 0x00, 0x34, 0x80});
  BinaryReader status_only(status_only_bytes, "test");
  const DataValue unknown = ReadDataValue(status_only);
  EXPECT_EQ(unknown.status, status::kBadNodeIdUnknown);
  EXPECT_EQ(unknown.value.type, BuiltinType::kNull);

  // 0x40 is not a field this decoder accepts.
  const std::string bad_mask_bytes = Bytes({0x40});
  BinaryReader bad_mask(bad_mask_bytes, "test");
  test::ExpectFailure(kMalformed, [&] { ReadDataValue(bad_mask); });
}

// Mask 0x71 announces a symbolic id, additional info "hi", an inner status and an inner info. That
// inner info's mask 0x08 announces only a locale. 0xEE must come next.
TEST(DiagnosticInfoTest, SteppedOverWithItsInnerInfos) {
  // Symbolic id, additional info, inner status, inner info with a locale.
  const std::string bytes =
      Bytes({0x71, 1, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0, 0, 0x80, 0x08, 7, 0, 0, 0, 0xEE});
  BinaryReader r(bytes, "test");
  SkipDiagnosticInfo(r);
  EXPECT_EQ(r.Byte(), 0xEE);

  // Each 0x40 byte announces another inner info, which nests one level past kMaxNesting.
  std::string deep(kMaxNesting + 2, '\x40');
  const std::string d_bytes = deep + Bytes({0});
  BinaryReader d(d_bytes, "test");
  test::ExpectFailure(kMalformed, [&] { SkipDiagnosticInfo(d); });
}

}  // namespace
}  // namespace velmori::opcua
