/*
 * Checks ParseEndpointUrl on accepted URLs, covering the default port, an upper-case scheme, a
 * path and bracketed IPv6. It also checks rejected ones, each of which must fail with
 * BadTcpEndpointUrlInvalid from OpcUa.Connect and say "is no opc.tcp URL".
 */
#include "platform/opcua/opcua_endpoint_url.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/opcua/opcua_status.h"
#include "testsupport/expect_failure.h"

namespace velmori::opcua {
namespace {

TEST(EndpointUrlTest, HostAndPort) {
  const struct {
    const char* url;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"opc.tcp://localhost", "localhost", 4840},
      {"opc.tcp://scada01:48010", "scada01", 48010},
      {"OPC.TCP://Scada01:4841/UA/Server", "Scada01", 4841},
      {"opc.tcp://127.0.0.1:1/", "127.0.0.1", 1},
      {"opc.tcp://[::1]:4840", "::1", 4840},
      {"opc.tcp://[fe80::1]", "fe80::1", 4840},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const EndpointAddress a = ParseEndpointUrl(c.url);
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.port, c.port);
  }
}

TEST(EndpointUrlTest, WhatIsNoOpcTcpUrl) {
  // Covers a missing scheme, an empty host or port, ports 0 and 65536, non-digits, a port too long
  // to fit, and an IPv6 address that is unclosed or followed by stray text.
  for (const char* url : {"", "SV.OPCDAServer.1", "http://scada:4840", "opc.tcp://",
                          "opc.tcp://:4840", "opc.tcp://h:", "opc.tcp://h:0", "opc.tcp://h:65536",
                          "opc.tcp://h:12a", "opc.tcp://h:99999999999999999999", "opc.tcp://[::1",
                          "opc.tcp://[::1]x", "opc.tcp://[::1]:"}) {
    SCOPED_TRACE(url);
    test::ExpectFailureFrom("OpcUa.Connect", FailureNumber(status::kBadTcpEndpointUrlInvalid),
                            [&] { ParseEndpointUrl(url); }, {"is no opc.tcp URL"});
  }
}

}  // namespace
}  // namespace velmori::opcua
