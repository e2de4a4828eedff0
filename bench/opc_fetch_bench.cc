// The tag information fetch against the real OPC UA server of the tests:
// a whole fetch (connection, secure channel, session, NamespaceArray, one
// Read, closing) and, for comparison, one Read on a session kept open.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/opcua/opcua_client.h"
#include "settings/opc_fetch.h"
#include "settings/opc_ua_source.h"
#include "tests/opcua_test_server.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

test::OpcUaTestServer& Server() {
  static test::OpcUaTestServer server;
  return server;
}

void BM_FetchTagInfo(benchmark::State& state) {
  OpcUaItemSource source(Server().url(), "");
  ScriptedMessages messages;
  for (auto _ : state) {
    TagInfoBoxes boxes;
    if (FetchTagInfo("FIC101", source, messages, boxes) || boxes.unit != "m3/h") {
      state.SkipWithError("the fetch failed");
      break;
    }
  }
}
BENCHMARK(BM_FetchTagInfo)->Unit(benchmark::kMillisecond);

void BM_ReadFourItemsOnAnOpenSession(benchmark::State& state) {
  const std::unique_ptr<opcua::Client> client =
      opcua::Client::Connect(Server().url(), opcua::ClientOptions());
  std::vector<opcua::NodeId> nodes;
  for (const std::string& item : TagInfoItems("FIC101"))
    nodes.push_back(opcua::NodeId::String(1, item));
  for (auto _ : state) benchmark::DoNotOptimize(client->ReadValues(nodes));
}
BENCHMARK(BM_ReadFourItemsOnAnOpenSession)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmori

BENCHMARK_MAIN();
