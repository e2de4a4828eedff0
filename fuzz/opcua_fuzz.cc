// The OPC UA client's side of a conversation: the input is all the server
// says, byte for byte, as the client connects (Acknowledge,
// OpenSecureChannel, CreateSession, ActivateSession), reads the
// NamespaceArray and four values, and closes the session. Whatever the
// bytes, the client ends with its values or with a Failure carrying a Bad
// status code: never a crash, a hang or another exception.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/base/error.h"
#include "platform/opcua/opcua_client.h"
#include "platform/opcua/opcua_status.h"

namespace velmori::fuzz {
namespace {

using namespace velmori::opcua;

// The server's bytes, handed out as the client asks for them; what the
// client sends is dropped.
class ScriptStream : public Stream {
 public:
  explicit ScriptStream(std::string_view bytes) : bytes_(bytes) {}
  void Send(std::string_view, Deadline) override {}
  void Receive(char* out, size_t n, Deadline) override {
    if (n > bytes_.size()) Fail(status::kBadConnectionClosed, "OpcUa.Receive", "end of input");
    std::memcpy(out, bytes_.data(), n);
    bytes_.remove_prefix(n);
  }

 private:
  std::string_view bytes_;
};

void Run(std::string_view input) {
  try {
    ClientOptions options;
    options.timeout = std::chrono::seconds(1);
    std::unique_ptr<Client> client = Client::ConnectOver(std::make_unique<ScriptStream>(input),
                                                         "opc.tcp://127.0.0.1:4840", options);
    const std::vector<std::string> namespaces = client->ReadNamespaceArray();
    (void)namespaces;
    const std::vector<NodeId> nodes = {
        NodeId::String(1, "FIC101.Description"), NodeId::String(1, "FIC101.HiValueLimit"),
        NodeId::String(1, "FIC101.LoValueLimit"), NodeId::String(1, "FIC101.Units")};
    const std::vector<DataValue> values = client->ReadValues(nodes);
    Require(values.size() == nodes.size(), "a Read gave another number of values");
    client->Close();
  } catch (const Failure& f) {
    Require(IsBad(static_cast<StatusCode>(f.number())), "a failure without a Bad status code");
    Require(f.source().rfind("OpcUa.", 0) == 0, "a failure from outside the client");
  }
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(velmori::fuzz::AsText(data, size));
  return 0;
}
