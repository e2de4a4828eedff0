#ifndef VELMORI_PLATFORM_OPCUA_OPCUA_STATUS_H_
#define VELMORI_PLATFORM_OPCUA_OPCUA_STATUS_H_

// OPC UA status codes: the servers' answers, and the codes this client
// fails with itself. A failure of the client is a velmori::Failure whose
// number is the status code as a signed 32-bit value, much as the COM
// failures of the old OPC interfaces came as HRESULTs.

#include <cstdint>
#include <string>

namespace velmori::opcua {

using StatusCode = uint32_t;

namespace status {
constexpr StatusCode kGood = 0;
constexpr StatusCode kBadUnexpectedError = 0x80010000;
constexpr StatusCode kBadCommunicationError = 0x80050000;
constexpr StatusCode kBadDecodingError = 0x80070000;
constexpr StatusCode kBadEncodingLimitsExceeded = 0x80080000;
constexpr StatusCode kBadUnknownResponse = 0x80090000;
constexpr StatusCode kBadTimeout = 0x800A0000;
constexpr StatusCode kBadServiceUnsupported = 0x800B0000;
constexpr StatusCode kBadIdentityTokenInvalid = 0x80200000;
constexpr StatusCode kBadSecureChannelIdInvalid = 0x80220000;
constexpr StatusCode kBadNodeIdInvalid = 0x80330000;
constexpr StatusCode kBadNodeIdUnknown = 0x80340000;
constexpr StatusCode kBadTcpMessageTypeInvalid = 0x807E0000;
constexpr StatusCode kBadTcpMessageTooLarge = 0x80800000;
constexpr StatusCode kBadTcpEndpointUrlInvalid = 0x80830000;
constexpr StatusCode kBadSequenceNumberInvalid = 0x80880000;
constexpr StatusCode kBadConnectionRejected = 0x80AC0000;
constexpr StatusCode kBadConnectionClosed = 0x80AE0000;
constexpr StatusCode kBadProtocolVersionUnsupported = 0x80BE0000;
}  // namespace status

// Bad codes have the top bit set; Good and Uncertain ones do not.
inline bool IsBad(StatusCode code) { return (code & 0x80000000u) != 0; }

// "BadNodeIdUnknown (0x80340000)" for the codes above, the number alone
// for others.
std::string StatusText(StatusCode code);

// The Failure number of a status code.
inline int FailureNumber(StatusCode code) { return static_cast<int32_t>(code); }

// Throws the client's Failure: `source` names the step ("OpcUa.Connect"),
// `description` what failed and where.
[[noreturn]] void Fail(StatusCode code, const std::string& source, const std::string& description);

}  // namespace velmori::opcua

#endif  // VELMORI_PLATFORM_OPCUA_OPCUA_STATUS_H_
