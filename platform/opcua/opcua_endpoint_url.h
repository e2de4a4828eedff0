#ifndef VELMORI_PLATFORM_OPCUA_OPCUA_ENDPOINT_URL_H_
#define VELMORI_PLATFORM_OPCUA_OPCUA_ENDPOINT_URL_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace velmori::opcua {

inline constexpr uint16_t kDefaultPort = 4840;

struct EndpointAddress {
  std::string host;  // a name, or an address (IPv6 without its brackets)
  uint16_t port = kDefaultPort;
};

// The host and port of "opc.tcp://host[:port][/path]" (the scheme in any
// case; an IPv6 address in brackets). Anything else, an empty host or a
// port outside 1..65535 is a Failure (BadTcpEndpointUrlInvalid).
EndpointAddress ParseEndpointUrl(std::string_view url);

}  // namespace velmori::opcua

#endif  // VELMORI_PLATFORM_OPCUA_OPCUA_ENDPOINT_URL_H_
