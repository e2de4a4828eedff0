/*
 * Turns status codes into the text that failures show, and throws the client's Failure. StatusText
 * pairs a known code's name with its hexadecimal number, and Fail builds a velmori::Failure from
 * the code's FailureNumber, the step and the description.
 */
#include "platform/opcua/opcua_status.h"

#include <cstdio>

#include "platform/base/error.h"

namespace velmori::opcua {

namespace {

// Covers exactly the codes declared in the status namespace. Any other code gives nullptr, which
// StatusText takes as the cue to print the number alone.
const char* StatusName(StatusCode code) {
  switch (code) {
    case status::kGood: return "Good";
    case status::kBadUnexpectedError: return "BadUnexpectedError";
    case status::kBadCommunicationError: return "BadCommunicationError";
    case status::kBadDecodingError: return "BadDecodingError";
    case status::kBadEncodingLimitsExceeded: return "BadEncodingLimitsExceeded";
    case status::kBadUnknownResponse: return "BadUnknownResponse";
    case status::kBadTimeout: return "BadTimeout";
    case status::kBadServiceUnsupported: return "BadServiceUnsupported";
    case status::kBadIdentityTokenInvalid: return "BadIdentityTokenInvalid";
    case status::kBadSecureChannelIdInvalid: return "BadSecureChannelIdInvalid";
    case status::kBadNodeIdInvalid: return "BadNodeIdInvalid";
    case status::kBadNodeIdUnknown: return "BadNodeIdUnknown";
    case status::kBadTcpMessageTypeInvalid: return "BadTcpMessageTypeInvalid";
    case status::kBadTcpMessageTooLarge: return "BadTcpMessageTooLarge";
    case status::kBadTcpEndpointUrlInvalid: return "BadTcpEndpointUrlInvalid";
    case status::kBadSequenceNumberInvalid: return "BadSequenceNumberInvalid";
    case status::kBadConnectionRejected: return "BadConnectionRejected";
    case status::kBadConnectionClosed: return "BadConnectionClosed";
    case status::kBadProtocolVersionUnsupported: return "BadProtocolVersionUnsupported";
    default: return nullptr;
  }
}

}  // namespace

std::string StatusText(StatusCode code) {
  char hex[16];
  // The number is eight upper-case hex digits, zero-padded, so kBadTimeout prints as 0x800A0000.
  // The 16-byte buffer holds those 10 characters and the terminator.
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  const char* name = StatusName(code);
  return name ? std::string(name) + " (" + hex + ")" : std::string(hex);
}

void Fail(StatusCode code, const std::string& source, const std::string& description) {
  // The Failure's number is the code read as a signed 32-bit value, so every Bad code, with its
  // top bit set, becomes negative. For example, 0x80340000 becomes -2144075776.
  throw Failure(FailureNumber(code), source, description);
}

}  // namespace velmori::opcua
