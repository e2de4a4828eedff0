#include "platform/opcua/opcua_services.h"

#include <chrono>

#include "platform/opcua/opcua_chunk.h"

namespace velmori::opcua {

namespace {

// Ids of the binary encodings of the structures used.
constexpr uint32_t kServiceFault = 397;
constexpr uint32_t kAnonymousIdentityToken = 321;
constexpr uint32_t kOpenSecureChannelRequest = 446;
constexpr uint32_t kOpenSecureChannelResponse = 449;
constexpr uint32_t kCloseSecureChannelRequest = 452;
constexpr uint32_t kCreateSessionRequest = 461;
constexpr uint32_t kCreateSessionResponse = 464;
constexpr uint32_t kActivateSessionRequest = 467;
constexpr uint32_t kActivateSessionResponse = 470;
constexpr uint32_t kCloseSessionRequest = 473;
constexpr uint32_t kCloseSessionResponse = 476;
constexpr uint32_t kReadRequest = 631;
constexpr uint32_t kReadResponse = 634;

constexpr uint32_t kValueAttribute = 13;
constexpr int32_t kTimestampsNeither = 3;
constexpr int32_t kRequestIssue = 0;
constexpr int32_t kSecurityModeNone = 1;
constexpr int32_t kApplicationClient = 1;
constexpr int32_t kTokenAnonymous = 0;

// Time as the protocol counts it: 100 ns steps since 1601-01-01 UTC.
int64_t Now() {
  constexpr int64_t kUnixEpochIn1601Steps = 116444736000000000;
  const auto since_1970 = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return kUnixEpochIn1601Steps + since_1970.count() * 10;
}

void BeginRequest(BinaryWriter& w, uint32_t type, const RequestHeader& h) {
  WriteNodeId(w, NodeId::Numeric(0, type));
  WriteNodeId(w, h.authentication_token);
  w.Int64(Now());
  w.UInt32(h.request_handle);
  w.UInt32(0);     // no diagnostics asked for
  w.NullString();  // audit entry
  w.UInt32(h.timeout_hint_ms);
  WriteNodeId(w, NodeId());  // no additional header
  w.Byte(0);
}

// Empty signature data: an algorithm and a signature, both null.
void WriteNoSignature(BinaryWriter& w) {
  w.NullString();
  w.NullString();
}

const char* ServiceName(uint32_t response_type) {
  switch (response_type) {
    case kOpenSecureChannelResponse: return "OpenSecureChannel";
    case kCreateSessionResponse: return "CreateSession";
    case kActivateSessionResponse: return "ActivateSession";
    case kCloseSessionResponse: return "CloseSession";
    case kReadResponse: return "Read";
    default: return "?";
  }
}

// Reads the type and the response header of an answer; returns the reader
// standing on the service's own fields.
BinaryReader BeginResponse(std::string_view body, uint32_t response_type, uint32_t request_handle) {
  const std::string service = ServiceName(response_type);
  BinaryReader r(body, service + " response");
  const NodeId type = ReadExpandedNodeId(r);
  const bool numeric = type.namespace_index == 0 && type.kind == NodeId::Kind::kNumeric;
  if (!numeric || (type.numeric != response_type && type.numeric != kServiceFault)) {
    Fail(status::kBadUnknownResponse, "OpcUa." + service,
         "the server answered with " + NodeIdText(type) + " instead of the response");
  }
  r.Int64();  // the server's time
  const uint32_t handle = r.UInt32();
  const StatusCode result = r.UInt32();
  SkipDiagnosticInfo(r);
  const size_t strings = r.ArrayLength(4);
  for (size_t i = 0; i < strings; ++i) r.StringView();
  SkipExtensionObject(r);
  if (handle != request_handle) {
    Fail(status::kBadUnknownResponse, "OpcUa." + service,
         "an answer to request " + std::to_string(handle) + " while waiting for request " +
             std::to_string(request_handle));
  }
  if (type.numeric == kServiceFault || IsBad(result)) {
    Fail(IsBad(result) ? result : status::kBadUnknownResponse, "OpcUa." + service,
         "the server refused the request: " + StatusText(result));
  }
  return r;
}

void SkipStrings(BinaryReader& r) {
  const size_t n = r.ArrayLength(4);
  for (size_t i = 0; i < n; ++i) r.StringView();
}

void SkipApplicationDescription(BinaryReader& r) {
  r.StringView();        // application URI
  r.StringView();        // product URI
  ReadLocalizedText(r);  // name
  r.Int32();             // type
  r.StringView();        // gateway server URI
  r.StringView();        // discovery profile URI
  SkipStrings(r);        // discovery URLs
}

// Reads one EndpointDescription; the anonymous policy id into *policy
// when it is an endpoint without message security that offers one.
void ReadEndpoint(BinaryReader& r, std::string* policy, bool* found) {
  r.StringView();  // endpoint URL
  SkipApplicationDescription(r);
  r.StringView();  // server certificate
  const int32_t mode = r.Int32();
  const std::string_view security_policy = r.StringView();
  const bool open = mode == kSecurityModeNone && security_policy == kSecurityPolicyNone;
  const size_t tokens = r.ArrayLength(1);
  for (size_t i = 0; i < tokens; ++i) {
    const std::string_view id = r.StringView();
    const int32_t token_type = r.Int32();
    r.StringView();  // issued token type
    r.StringView();  // issuer endpoint URL
    r.StringView();  // security policy of the token
    if (open && token_type == kTokenAnonymous && !*found) {
      *policy = std::string(id);
      *found = true;
    }
  }
  r.StringView();  // transport profile URI
  r.Byte();        // security level
}

}  // namespace

std::string EncodeOpenSecureChannelRequest(const RequestHeader& header,
                                           uint32_t requested_lifetime_ms) {
  BinaryWriter w;
  BeginRequest(w, kOpenSecureChannelRequest, header);
  w.UInt32(0);  // protocol version
  w.Int32(kRequestIssue);
  w.Int32(kSecurityModeNone);
  w.NullString();  // no nonce without security
  w.UInt32(requested_lifetime_ms);
  return w.Take();
}

SecureChannelToken DecodeOpenSecureChannelResponse(std::string_view body, uint32_t request_handle) {
  BinaryReader r = BeginResponse(body, kOpenSecureChannelResponse, request_handle);
  r.UInt32();  // the server's protocol version
  SecureChannelToken token;
  token.channel_id = r.UInt32();
  token.token_id = r.UInt32();
  r.Int64();       // created at
  r.UInt32();      // revised lifetime
  r.StringView();  // server nonce
  return token;
}

std::string EncodeCloseSecureChannelRequest(const RequestHeader& header) {
  BinaryWriter w;
  BeginRequest(w, kCloseSecureChannelRequest, header);
  return w.Take();
}

std::string EncodeCreateSessionRequest(const RequestHeader& header, std::string_view endpoint_url,
                                       std::string_view session_name, double session_timeout_ms,
                                       uint32_t max_response_message_size) {
  BinaryWriter w;
  BeginRequest(w, kCreateSessionRequest, header);
  // The client's application description.
  w.String("urn:velmori:settings");
  w.String("urn:velmori");
  WriteLocalizedText(w, session_name);
  w.Int32(kApplicationClient);
  w.NullString();  // gateway server URI
  w.NullString();  // discovery profile URI
  w.Int32(-1);     // discovery URLs
  w.NullString();  // server URI
  w.String(endpoint_url);
  w.String(session_name);
  w.NullString();  // nonce
  w.NullString();  // certificate
  w.Double(session_timeout_ms);
  w.UInt32(max_response_message_size);
  return w.Take();
}

CreatedSession DecodeCreateSessionResponse(std::string_view body, uint32_t request_handle) {
  BinaryReader r = BeginResponse(body, kCreateSessionResponse, request_handle);
  CreatedSession session;
  ReadNodeId(r);  // session id
  session.authentication_token = ReadNodeId(r);
  r.Double();      // revised timeout
  r.StringView();  // server nonce
  r.StringView();  // server certificate
  bool found = false;
  const size_t endpoints = r.ArrayLength(1);
  for (size_t i = 0; i < endpoints; ++i) ReadEndpoint(r, &session.anonymous_policy_id, &found);
  // The software certificates, the signature and the largest request the
  // server takes follow; nothing of them is needed without security.
  if (!found) {
    Fail(status::kBadIdentityTokenInvalid, "OpcUa.CreateSession",
         "the server offers no anonymous session without message security");
  }
  return session;
}

std::string EncodeActivateSessionRequest(const RequestHeader& header,
                                         std::string_view anonymous_policy_id) {
  BinaryWriter w;
  BeginRequest(w, kActivateSessionRequest, header);
  WriteNoSignature(w);
  w.Int32(0);  // software certificates
  w.Int32(0);  // locales
  // The identity: an AnonymousIdentityToken as an extension object.
  WriteNodeId(w, NodeId::Numeric(0, kAnonymousIdentityToken));
  w.Byte(1);  // binary body
  BinaryWriter token;
  token.String(anonymous_policy_id);
  w.String(token.bytes());
  WriteNoSignature(w);
  return w.Take();
}

void DecodeActivateSessionResponse(std::string_view body, uint32_t request_handle) {
  BinaryReader r = BeginResponse(body, kActivateSessionResponse, request_handle);
  r.StringView();  // server nonce
}

std::string EncodeCloseSessionRequest(const RequestHeader& header) {
  BinaryWriter w;
  BeginRequest(w, kCloseSessionRequest, header);
  w.Boolean(true);  // delete subscriptions (there are none)
  return w.Take();
}

void DecodeCloseSessionResponse(std::string_view body, uint32_t request_handle) {
  BeginResponse(body, kCloseSessionResponse, request_handle);
}

std::string EncodeReadRequest(const RequestHeader& header, const std::vector<NodeId>& nodes) {
  BinaryWriter w;
  BeginRequest(w, kReadRequest, header);
  w.Double(0);  // max age: the current value
  w.Int32(kTimestampsNeither);
  w.Int32(static_cast<int32_t>(nodes.size()));
  for (const NodeId& node : nodes) {
    WriteNodeId(w, node);
    w.UInt32(kValueAttribute);
    w.NullString();  // index range
    w.UInt16(0);     // data encoding: none
    w.NullString();
  }
  return w.Take();
}

std::vector<DataValue> DecodeReadResponse(std::string_view body, uint32_t request_handle,
                                          size_t node_count) {
  BinaryReader r = BeginResponse(body, kReadResponse, request_handle);
  const size_t n = r.ArrayLength(1);
  if (n != node_count) {
    Fail(status::kBadUnknownResponse, "OpcUa.Read",
         std::to_string(n) + " results for " + std::to_string(node_count) + " nodes");
  }
  std::vector<DataValue> values;
  values.reserve(n);
  for (size_t i = 0; i < n; ++i) values.push_back(ReadDataValue(r));
  SkipDiagnosticInfos(r);
  return values;
}

}  // namespace velmori::opcua
