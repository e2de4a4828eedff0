#ifndef VELMORI_PLATFORM_OPCUA_OPCUA_CLIENT_H_
#define VELMORI_PLATFORM_OPCUA_OPCUA_CLIENT_H_

// A small OPC UA client: one session without message security and with
// an anonymous identity, for reading values. Every failure is a
// velmori::Failure whose number is an OPC UA status code (opcua_status.h)
// and whose description says what failed and where: the server refusing
// or not answering, a time-out, or bytes that are no valid answer.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/opcua/opcua_channel.h"
#include "platform/opcua/opcua_services.h"
#include "platform/opcua/opcua_stream.h"
#include "platform/opcua/opcua_types.h"

namespace velmori::opcua {

inline constexpr std::chrono::milliseconds kDefaultTimeout{5000};

struct ClientOptions {
  // How long the connection, and then each request, may take.
  std::chrono::milliseconds timeout = kDefaultTimeout;
  // The session's name, which the server may show in its diagnostics.
  std::string session_name = "velmori";
};

class Client {
 public:
  // Connects to `endpoint_url` (opc.tcp://host[:port][/path]): TCP,
  // Hello, a secure channel with SecurityPolicy None, CreateSession and
  // ActivateSession with an anonymous identity.
  static std::unique_ptr<Client> Connect(std::string_view endpoint_url,
                                         const ClientOptions& options);
  // The same over a stream already open.
  static std::unique_ptr<Client> ConnectOver(std::unique_ptr<Stream> stream,
                                             std::string_view endpoint_url,
                                             const ClientOptions& options);
  // Closes what is still open, as Close does.
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The Value attribute of each node, in one Read; a node the server
  // cannot read comes back with its Bad status, the others with theirs.
  std::vector<DataValue> ReadValues(const std::vector<NodeId>& nodes);
  // The URIs of the server's namespaces; index 0 is OPC UA's own.
  std::vector<std::string> ReadNamespaceArray();
  // CloseSession and CloseSecureChannel. Never fails: a server that does
  // not answer lets the session expire. After a request that failed on
  // the wire, nothing more is sent.
  void Close();

 private:
  Client(std::unique_ptr<Stream> stream, std::string endpoint_url, const ClientOptions& options);
  void Open();
  RequestHeader NextRequest();

  SecureChannel channel_;
  std::string endpoint_url_;
  ClientOptions options_;
  NodeId authentication_token_;
  bool session_open_ = false;
};

}  // namespace velmori::opcua

#endif  // VELMORI_PLATFORM_OPCUA_OPCUA_CLIENT_H_
