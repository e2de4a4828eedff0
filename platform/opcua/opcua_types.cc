/*
 * Reads and writes the OPC UA binary encodings of node ids, localized text, variants, data values,
 * diagnostic infos and extension objects. The readers walk a BinaryReader and keep only what the
 * client uses: the NodeId, a variant's scalar or its string array, and a DataValue's value and
 * status. The rest is read and discarded so the reader stays aligned for what follows. Variant,
 * DataValue and DiagnosticInfo carry a depth that CheckDepth compares with kMaxNesting, so nesting
 * in the input cannot drive the recursion without bound.
 */
#include "platform/opcua/opcua_types.h"

#include <cstdio>

namespace velmori::opcua {

namespace {

// The first byte of an encoded NodeId: its form, and in an ExpandedNodeId
// two flags for what follows it.
constexpr uint8_t kTwoByte = 0x00;
constexpr uint8_t kFourByte = 0x01;
constexpr uint8_t kNumericForm = 0x02;
constexpr uint8_t kStringForm = 0x03;
constexpr uint8_t kGuidForm = 0x04;
constexpr uint8_t kByteStringForm = 0x05;
constexpr uint8_t kNamespaceUriFlag = 0x80;
constexpr uint8_t kServerIndexFlag = 0x40;

// A Variant's mask: the type in the low six bits, then two flags.
constexpr uint8_t kVariantTypeMask = 0x3F;
constexpr uint8_t kVariantDimensions = 0x40;
constexpr uint8_t kVariantArray = 0x80;

// ReadVariant rejects any type number in a mask above this one.
constexpr uint8_t kLastBuiltinType = static_cast<uint8_t>(BuiltinType::kDiagnosticInfo);

// The fewest bytes one element of each built-in type takes, so that an
// array's length can be checked against the bytes left before reading it.
size_t MinEncodedSize(BuiltinType type) {
  // Each count is the smallest legal encoding of one element. A NodeId's shortest form is two
  // bytes, a String can be just its 4-byte length, a QualifiedName is a 2-byte index plus a string
  // length, and an ExtensionObject is a two-byte NodeId plus its encoding byte. So a Guid array
  // claiming 10 elements needs 160 bytes left.
  switch (type) {
    case BuiltinType::kInt16:
    case BuiltinType::kUInt16:
    case BuiltinType::kNodeId:
    case BuiltinType::kExpandedNodeId: return 2;
    case BuiltinType::kInt32:
    case BuiltinType::kUInt32:
    case BuiltinType::kFloat:
    case BuiltinType::kString:
    case BuiltinType::kByteString:
    case BuiltinType::kXmlElement:
    case BuiltinType::kStatusCode: return 4;
    case BuiltinType::kInt64:
    case BuiltinType::kUInt64:
    case BuiltinType::kDouble:
    case BuiltinType::kDateTime: return 8;
    case BuiltinType::kGuid: return 16;
    case BuiltinType::kQualifiedName: return 6;
    case BuiltinType::kExtensionObject: return 3;
    // Every other type takes at least one byte: Boolean, SByte and Byte their value, and
    // LocalizedText, DataValue, Variant and DiagnosticInfo their mask byte.
    default: return 1;
  }
}

void CheckDepth(BinaryReader& r, int depth) {
  // Every nested Variant, DataValue or DiagnosticInfo is read with depth + 1, so input nested past
  // kMaxNesting levels is malformed instead of deepening the recursion further.
  if (depth > kMaxNesting) {
    r.Malformed("values nested deeper than " + std::to_string(kMaxNesting) + " levels");
  }
}

// The identifier part of a NodeId whose form byte has been read.
NodeId ReadNodeIdBody(BinaryReader& r, uint8_t form) {
  NodeId id;
  switch (form) {
    // The two-byte form carries no namespace, so namespace_index keeps the NodeId's default and
    // the id lies in 0 to 255.
    case kTwoByte: id.numeric = r.Byte(); break;
    case kFourByte:
      id.namespace_index = r.Byte();
      id.numeric = r.UInt16();
      break;
    case kNumericForm:
      id.namespace_index = r.UInt16();
      id.numeric = r.UInt32();
      break;
    case kStringForm:
      id.namespace_index = r.UInt16();
      id.kind = NodeId::Kind::kString;
      id.identifier = std::string(r.StringView());
      break;
    case kGuidForm:
      id.namespace_index = r.UInt16();
      id.kind = NodeId::Kind::kGuid;
      // A Guid is 16 raw bytes with no length prefix, and they are kept as they are in identifier.
      id.identifier = std::string(r.Bytes(16));
      break;
    case kByteStringForm:
      id.namespace_index = r.UInt16();
      id.kind = NodeId::Kind::kOpaque;
      id.identifier = std::string(r.StringView());
      break;
    default: r.Malformed("a NodeId of unknown form " + std::to_string(form));
  }
  return id;
}

void SkipExpandedNodeId(BinaryReader& r) {
  const uint8_t first = r.Byte();
  // The two flag bits are masked off to leave the form. The namespace URI and server index, when
  // flagged, follow the identifier and are read only to step past them.
  ReadNodeIdBody(r, first & ~(kNamespaceUriFlag | kServerIndexFlag));
  if (first & kNamespaceUriFlag) r.StringView();
  if (first & kServerIndexFlag) r.UInt32();
}

void SkipQualifiedName(BinaryReader& r) {
  r.UInt16();
  r.StringView();
}

// One value of `type`, its content kept in *scalar where the type has one
// the client uses.
void ReadBuiltin(BinaryReader& r, BuiltinType type, int depth, Variant::Scalar* scalar) {
  switch (type) {
    case BuiltinType::kNull: break;
    case BuiltinType::kBoolean: *scalar = r.Boolean(); break;
    // Signed types are cast through their own width first so the sign extends: byte 0xFF becomes
    // -1, not 255.
    case BuiltinType::kSByte: *scalar = static_cast<int64_t>(static_cast<int8_t>(r.Byte())); break;
    case BuiltinType::kByte: *scalar = static_cast<uint64_t>(r.Byte()); break;
    case BuiltinType::kInt16:
      *scalar = static_cast<int64_t>(static_cast<int16_t>(r.UInt16()));
      break;
    case BuiltinType::kUInt16: *scalar = static_cast<uint64_t>(r.UInt16()); break;
    case BuiltinType::kInt32: *scalar = static_cast<int64_t>(r.Int32()); break;
    case BuiltinType::kUInt32: *scalar = static_cast<uint64_t>(r.UInt32()); break;
    case BuiltinType::kInt64: *scalar = r.Int64(); break;
    case BuiltinType::kUInt64: *scalar = r.UInt64(); break;
    case BuiltinType::kFloat: *scalar = r.Float(); break;
    case BuiltinType::kDouble: *scalar = r.Double(); break;
    case BuiltinType::kString: *scalar = std::string(r.StringView()); break;
    case BuiltinType::kDateTime: *scalar = UtcTicks{r.Int64()}; break;
    // Guid, ByteString, NodeId, ExpandedNodeId, QualifiedName, ExtensionObject and the nested
    // types are consumed without writing to *scalar.
    case BuiltinType::kGuid: r.Skip(16); break;
    case BuiltinType::kByteString: r.StringView(); break;
    case BuiltinType::kXmlElement: *scalar = std::string(r.StringView()); break;
    case BuiltinType::kNodeId: ReadNodeId(r); break;
    case BuiltinType::kExpandedNodeId: SkipExpandedNodeId(r); break;
    case BuiltinType::kStatusCode: *scalar = uint64_t{r.UInt32()}; break;
    case BuiltinType::kQualifiedName: SkipQualifiedName(r); break;
    case BuiltinType::kLocalizedText: *scalar = ReadLocalizedText(r); break;
    case BuiltinType::kExtensionObject: SkipExtensionObject(r); break;
    // Nested values pass depth + 1, so their levels count toward the same limit.
    case BuiltinType::kDataValue: ReadDataValue(r, depth + 1); break;
    case BuiltinType::kVariant: ReadVariant(r, depth + 1); break;
    case BuiltinType::kDiagnosticInfo: SkipDiagnosticInfo(r, depth + 1); break;
  }
}

}  // namespace

std::string NodeIdText(const NodeId& id) {
  std::string text = "ns=" + std::to_string(id.namespace_index) + ";";
  switch (id.kind) {
    // A numeric id prints as ns=2;i=1001 and a string id as ns=2;s=Pump.Speed. GUID and opaque ids
    // fall through to print their bytes in lower-case hex after g= or b=.
    case NodeId::Kind::kNumeric: return text + "i=" + std::to_string(id.numeric);
    case NodeId::Kind::kString: return text + "s=" + id.identifier;
    case NodeId::Kind::kGuid: text += "g="; break;
    case NodeId::Kind::kOpaque: text += "b="; break;
  }
  for (unsigned char c : id.identifier) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    text += hex;
  }
  return text;
}

void WriteNodeId(BinaryWriter& w, const NodeId& id) {
  switch (id.kind) {
    case NodeId::Kind::kNumeric:
      // Picks the shortest form the values fit. Namespace 0 with id 42 takes 2 bytes. Namespace 2
      // with id 1001 takes 4: the form, the namespace byte, then 1001 as UInt16. Namespace 2 with
      // id 70000 needs the 7-byte numeric form.
      if (id.namespace_index == 0 && id.numeric <= 0xFF) {
        w.Byte(kTwoByte);
        w.Byte(static_cast<uint8_t>(id.numeric));
      } else if (id.namespace_index <= 0xFF && id.numeric <= 0xFFFF) {
        w.Byte(kFourByte);
        w.Byte(static_cast<uint8_t>(id.namespace_index));
        w.UInt16(static_cast<uint16_t>(id.numeric));
      } else {
        w.Byte(kNumericForm);
        w.UInt16(id.namespace_index);
        w.UInt32(id.numeric);
      }
      return;
    case NodeId::Kind::kString:
      w.Byte(kStringForm);
      w.UInt16(id.namespace_index);
      w.String(id.identifier);
      return;
    case NodeId::Kind::kGuid:
      w.Byte(kGuidForm);
      w.UInt16(id.namespace_index);
      // The GUID is written raw with no length, so identifier must hold the 16 bytes that
      // ReadNodeIdBody reads back.
      w.Raw(id.identifier);
      return;
    case NodeId::Kind::kOpaque:
      w.Byte(kByteStringForm);
      w.UInt16(id.namespace_index);
      w.String(id.identifier);
      return;
  }
}

NodeId ReadNodeId(BinaryReader& r) { return ReadNodeIdBody(r, r.Byte()); }

NodeId ReadExpandedNodeId(BinaryReader& r) {
  const uint8_t first = r.Byte();
  // This reader returns only a NodeId with no room for the URI or server index. So input carrying
  // either flag is refused instead of having those parts dropped, unlike SkipExpandedNodeId, which
  // steps over them.
  if (first & (kNamespaceUriFlag | kServerIndexFlag)) {
    r.Malformed("an ExpandedNodeId with a namespace URI or server index");
  }
  return ReadNodeIdBody(r, first);
}

void WriteLocalizedText(BinaryWriter& w, std::string_view text) {
  w.Byte(0x02);  // a text, no locale
  w.String(text);
}

std::string ReadLocalizedText(BinaryReader& r) {
  const uint8_t mask = r.Byte();
  // Only bits 0x01 (locale) and 0x02 (text) are defined. The locale is read and dropped, and with
  // no text bit the result is an empty string.
  if (mask & ~0x03) r.Malformed("a LocalizedText mask of " + std::to_string(mask));
  if (mask & 0x01) r.StringView();  // the locale
  return (mask & 0x02) ? std::string(r.StringView()) : std::string();
}

Variant ReadVariant(BinaryReader& r, int depth) {
  CheckDepth(r, depth);
  const uint8_t mask = r.Byte();
  const uint8_t type = mask & kVariantTypeMask;
  if (type > kLastBuiltinType) r.Malformed("a Variant of unknown type " + std::to_string(type));
  Variant v;
  v.type = static_cast<BuiltinType>(type);
  v.is_array = (mask & kVariantArray) != 0;
  if (!v.is_array) {
    if (mask & kVariantDimensions) r.Malformed("array dimensions of a scalar Variant");
    ReadBuiltin(r, v.type, depth, &v.scalar);
    return v;
  }
  if (v.type == BuiltinType::kNull) r.Malformed("an array of no type");
  // ArrayLength gets the element's smallest size, so a length that the remaining bytes cannot hold
  // fails before the loop starts.
  const size_t n = r.ArrayLength(MinEncodedSize(v.type));
  Variant::Scalar element;
  // Every element is read to keep the reader aligned, but only a String array keeps its values, in
  // v.strings. element is reused, so other arrays keep nothing.
  for (size_t i = 0; i < n; ++i) {
    ReadBuiltin(r, v.type, depth, &element);
    if (v.type == BuiltinType::kString) v.strings.push_back(std::get<std::string>(element));
  }
  if (mask & kVariantDimensions) {
    // The dimensions are Int32 values: their count is checked like an array of 4-byte elements,
    // and then they are skipped whole.
    const size_t dimensions = r.ArrayLength(4);
    r.Skip(dimensions * 4);
  }
  return v;
}

DataValue ReadDataValue(BinaryReader& r, int depth) {
  CheckDepth(r, depth);
  const uint8_t mask = r.Byte();
  // Only the low six bits are defined, so either of the top two bits makes the DataValue
  // malformed.
  if (mask & ~0x3F) r.Malformed("a DataValue mask of " + std::to_string(mask));
  DataValue dv;
  if (mask & 0x01) dv.value = ReadVariant(r, depth + 1);
  if (mask & 0x02) dv.status = r.UInt32();
  // Wire order differs from bit order. The source picoseconds (0x10) come before the server
  // timestamp (0x08), so the skips follow the encoding, not the mask.
  if (mask & 0x04) r.Skip(8);  // source timestamp
  if (mask & 0x10) r.Skip(2);  // its picoseconds
  if (mask & 0x08) r.Skip(8);  // server timestamp
  if (mask & 0x20) r.Skip(2);  // its picoseconds
  return dv;
}

void SkipDiagnosticInfo(BinaryReader& r, int depth) {
  CheckDepth(r, depth);
  const uint8_t mask = r.Byte();
  // Only the top bit is undefined here; any mix of the lower seven is accepted.
  if (mask & 0x80) r.Malformed("a DiagnosticInfo mask of " + std::to_string(mask));
  // Symbolic id, namespace URI, locale and localized text: indexes into
  // the string table.
  for (uint8_t bit : {0x01, 0x02, 0x08, 0x04}) {
    if (mask & bit) r.Int32();
  }
  if (mask & 0x10) r.StringView();  // additional info
  if (mask & 0x20) r.UInt32();      // inner status code
  // The inner DiagnosticInfo comes last and recurses with depth + 1, so a chain longer than
  // kMaxNesting is malformed.
  if (mask & 0x40) SkipDiagnosticInfo(r, depth + 1);
}

void SkipDiagnosticInfos(BinaryReader& r) {
  // Each element takes at least its mask byte, hence a minimum size of 1 for the length check.
  const size_t n = r.ArrayLength(1);
  for (size_t i = 0; i < n; ++i) SkipDiagnosticInfo(r);
}

void SkipExtensionObject(BinaryReader& r) {
  ReadNodeId(r);
  const uint8_t encoding = r.Byte();
  // Only encodings 0 to 2 are defined. 0 has no body, while 1 and 2 carry a length-prefixed body
  // that is stepped over whole.
  if (encoding > 2) r.Malformed("an ExtensionObject encoding of " + std::to_string(encoding));
  if (encoding != 0) r.StringView();  // the body, binary or XML
}

}  // namespace velmori::opcua
