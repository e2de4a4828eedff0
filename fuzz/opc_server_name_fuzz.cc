// The OPC server a tag information fetch connects to, from `[OPC]
// ServerName` and `[Node] Name` as the configuration holds them: the
// endpoint URL and the host and port read from it. Whatever the names,
// the URL is the server name where that is an opc.tcp URL, and the
// address is read or refused with BadTcpEndpointUrlInvalid in a refusal
// that quotes the URL cut short. An address read names the same one again
// when it is written back as a URL.
//
// Input: the server name, a line feed, the node name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/base/error.h"
#include "platform/opcua/opcua_endpoint_url.h"
#include "platform/opcua/opcua_status.h"
#include "settings/opc_ua_source.h"

namespace velmori::fuzz {
namespace {

bool StartsWithScheme(std::string_view name) {
  constexpr std::string_view kScheme = "opc.tcp://";
  if (name.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

// The address, or nothing when the URL is refused as it should be.
bool Read(const std::string& url, opcua::EndpointAddress* address) {
  try {
    *address = opcua::ParseEndpointUrl(url);
    return true;
  } catch (const Failure& f) {
    Require(static_cast<opcua::StatusCode>(f.number()) == opcua::status::kBadTcpEndpointUrlInvalid,
            "an endpoint URL refused with another status");
    Require(f.source() == "OpcUa.Connect", "an endpoint URL refused from elsewhere");
    Require(f.description().size() < 500, "a refusal quotes the whole URL");
    return false;
  }
}

void Run(std::string_view server_name, std::string_view node_name) {
  const std::string url = OpcEndpointUrl(server_name, node_name);
  Require(StartsWithScheme(url), "an endpoint URL that is none");
  if (StartsWithScheme(server_name)) {
    Require(url == server_name, "an opc.tcp server name is not used as it stands");
  }
  opcua::EndpointAddress address;
  if (!Read(url, &address)) return;
  Require(!address.host.empty(), "an address without a host");
  Require(address.port >= 1, "an address on port 0");
  Require(address.host.find('/') == std::string::npos, "a host with a path in it");
  if (!StartsWithScheme(server_name) && node_name.find_first_of("/[]") == std::string_view::npos) {
    Require(address.port == opcua::kDefaultPort, "a node's server off the standard port");
    Require(address.host == (node_name.empty() ? "localhost" : node_name),
            "a node's server on another host");
  }
  // Written back, the address reads as itself.
  const bool bracket = address.host.find(':') != std::string::npos || address.host[0] == '[';
  const std::string again = "opc.tcp://" + (bracket ? "[" + address.host + "]" : address.host) +
                            ":" + std::to_string(address.port);
  opcua::EndpointAddress reread;
  if (address.host.find(']') != std::string::npos) return;  // no URL holds it in brackets
  Require(Read(again, &reread), "an address read is refused written back");
  Require(reread.host == address.host && reread.port == address.port,
          "an address reads otherwise written back");
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const velmori::fuzz::TwoTexts names =
      velmori::fuzz::SplitAtFirstLine(velmori::fuzz::AsText(data, size));
  velmori::fuzz::Run(names.first, names.second);
  return 0;
}
