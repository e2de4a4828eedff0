// The OPC UA client against a real server that nobody here wrote.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/opcua/opcua_client.h"
#include "platform/opcua/opcua_status.h"
#include "tests/opcua_test_server.h"

namespace velmori::opcua {
namespace {

std::unique_ptr<Client> ConnectTo(const test::OpcUaTestServer& server) {
  ClientOptions options;
  options.timeout = std::chrono::seconds(20);  // time to spare on a loaded machine
  return Client::Connect(server.url(), options);
}

std::string TextOf(const DataValue& v) {
  const auto* s = std::get_if<std::string>(&v.value.scalar);
  return s ? *s : "(no text)";
}

TEST(OpcUaClientE2eTest, ReadsNamespacesAndValuesOverOneSession) {
  test::OpcUaTestServer server;
  const std::unique_ptr<Client> client = ConnectTo(server);

  const std::vector<std::string> namespaces = client->ReadNamespaceArray();
  ASSERT_GE(namespaces.size(), 3u);
  EXPECT_EQ(namespaces[0], "http://opcfoundation.org/UA/");
  EXPECT_EQ(namespaces[2], "urn:velmori:test:other");

  const std::vector<DataValue> values = client->ReadValues({
      NodeId::String(1, "FIC101.Description"),
      NodeId::String(1, "FIC101.HiValueLimit"),
      NodeId::String(1, "NOSUCH.Units"),
      NodeId::String(1, "LK909.Units"),
      NodeId::String(2, "AI707.Units"),
      NodeId::String(1, "NV606.HiValueLimit"),
  });
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(values[0].status, status::kGood);
  EXPECT_EQ(TextOf(values[0]), "Boiler feed water");
  EXPECT_EQ(values[1].value.scalar, Variant::Scalar(250.5));
  EXPECT_EQ(values[2].status, status::kBadNodeIdUnknown);
  EXPECT_TRUE(IsBad(values[3].status));  // known, but not readable
  EXPECT_NE(values[3].status, status::kBadNodeIdUnknown);
  EXPECT_EQ(TextOf(values[4]), "A");
  EXPECT_EQ(values[5].status, status::kGood);
  EXPECT_EQ(values[5].value.type, BuiltinType::kNull);

  // The same session answers again, and closes cleanly.
  EXPECT_EQ(client->ReadValues({NodeId::String(1, "PI303.Description")})[0].value.scalar,
            Variant::Scalar(std::string("Steam header pressure")));
  client->Close();
}

TEST(OpcUaClientE2eTest, MessagesLongerThanOneChunk) {
  test::OpcUaTestServer server;
  const std::unique_ptr<Client> client = ConnectTo(server);

  // An answer of about 300 KB arrives in chunks of at most 64 KiB.
  const DataValue big = client->ReadValues({NodeId::String(1, "BIG808.Description")})[0];
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += "長";
  EXPECT_EQ(TextOf(big), expected);

  // A request of about 200 KB goes out in chunks the server's buffer takes.
  const std::vector<DataValue> values = client->ReadValues(
      {NodeId::String(1, std::string(200000, 'x')), NodeId::String(1, "FIC101.Units")});
  EXPECT_TRUE(IsBad(values[0].status));
  EXPECT_EQ(TextOf(values[1]), "m3/h");
}

}  // namespace
}  // namespace velmori::opcua
