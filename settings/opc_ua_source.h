#ifndef VELMORI_SETTINGS_OPC_UA_SOURCE_H_
#define VELMORI_SETTINGS_OPC_UA_SOURCE_H_

// The fetch's items read from an OPC UA server. `[OPC] ServerName` that
// is an opc.tcp:// URL names the server as it stands; any other name (the
// old servers' identifiers, such as "SV.OPCDAServer.1") means the standard
// port 4840 of the computer `[Node] Name`, or of this one when that is
// empty. An item "<tag>.Description" is the node with that text as its
// string identifier, in the first of the server's namespaces (from index
// 1 on, in the order of its NamespaceArray) that knows it. The connection
// uses no message security and an anonymous session.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/opcua/opcua_client.h"
#include "platform/opcua/opcua_types.h"
#include "settings/opc_fetch.h"

namespace velmori {

// The endpoint URL for the configuration's server name and node.
std::string OpcEndpointUrl(std::string_view server_name, std::string_view node_name);

// An item's result from the value the server gave: a Bad status makes it
// unreadable; texts, numbers and truth values keep their content (a Float
// as the seven digits it holds, so 0.1 stays 0.1), a date-time becomes the
// plant's local time; arrays, nulls and structures have no text form.
OpcItemRead ItemFromDataValue(const opcua::DataValue& value);

class OpcUaItemSource : public OpcItemSource {
 public:
  // `timeout` bounds the connection and then each request.
  OpcUaItemSource(std::string server_name, std::string node_name,
                  std::chrono::milliseconds timeout = opcua::kDefaultTimeout);

  std::vector<OpcItemRead> ReadItems(const std::vector<std::string>& items) override;

 private:
  std::string server_name_;
  std::string node_name_;
  std::chrono::milliseconds timeout_;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_OPC_UA_SOURCE_H_
