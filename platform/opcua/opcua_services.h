#ifndef VELMORI_PLATFORM_OPCUA_OPCUA_SERVICES_H_
#define VELMORI_PLATFORM_OPCUA_OPCUA_SERVICES_H_

// The bodies of the service requests the client sends and of the answers
// it reads: each body starts with the numeric id of its binary encoding,
// then the request or response header, then the service's fields.
//
// Each Decode… checks that the answer is the response awaited for the
// request handle given, and turns a ServiceFault, or a response whose
// service result is Bad, into a Failure carrying the server's status code.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/opcua/opcua_types.h"

namespace velmori::opcua {

// Node of the server's NamespaceArray, the URIs of its namespaces.
inline constexpr uint32_t kNamespaceArrayNode = 2255;

struct RequestHeader {
  NodeId authentication_token;  // the session's; a null NodeId before it
  uint32_t request_handle = 0;
  uint32_t timeout_hint_ms = 0;
};

std::string EncodeOpenSecureChannelRequest(const RequestHeader& header,
                                           uint32_t requested_lifetime_ms);
struct SecureChannelToken {
  uint32_t channel_id = 0;
  uint32_t token_id = 0;
};
SecureChannelToken DecodeOpenSecureChannelResponse(std::string_view body, uint32_t request_handle);

std::string EncodeCloseSecureChannelRequest(const RequestHeader& header);

std::string EncodeCreateSessionRequest(const RequestHeader& header, std::string_view endpoint_url,
                                       std::string_view session_name, double session_timeout_ms,
                                       uint32_t max_response_message_size);
struct CreatedSession {
  NodeId authentication_token;
  // The policy of the anonymous identity on an endpoint without message
  // security; a server that offers none is a Failure
  // (BadIdentityTokenInvalid).
  std::string anonymous_policy_id;
};
CreatedSession DecodeCreateSessionResponse(std::string_view body, uint32_t request_handle);

std::string EncodeActivateSessionRequest(const RequestHeader& header,
                                         std::string_view anonymous_policy_id);
void DecodeActivateSessionResponse(std::string_view body, uint32_t request_handle);

std::string EncodeCloseSessionRequest(const RequestHeader& header);
void DecodeCloseSessionResponse(std::string_view body, uint32_t request_handle);

// A Read of the Value attribute of `nodes`, the current values, no
// timestamps.
std::string EncodeReadRequest(const RequestHeader& header, const std::vector<NodeId>& nodes);
// One result per node asked for, in order; another count is a Failure.
std::vector<DataValue> DecodeReadResponse(std::string_view body, uint32_t request_handle,
                                          size_t node_count);

}  // namespace velmori::opcua

#endif  // VELMORI_PLATFORM_OPCUA_OPCUA_SERVICES_H_
