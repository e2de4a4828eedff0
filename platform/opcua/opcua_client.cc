/*
 * Opens one anonymous session without message security over a SecureChannel and sends its
 * requests. Connect parses the URL and opens TCP, ConnectOver builds the client, and Open runs the
 * channel handshake, CreateSession and ActivateSession in that order. The authentication token
 * from CreateSession goes into every later request header through NextRequest. Close, also run by
 * the destructor, sends CloseSession only while a session is open and the channel is not broken,
 * and always closes the channel.
 */
#include "platform/opcua/opcua_client.h"

#include <utility>

#include "platform/base/error.h"
#include "platform/opcua/opcua_endpoint_url.h"
#include "platform/opcua/opcua_services.h"
#include "platform/opcua/opcua_status.h"
#include "platform/opcua/opcua_tcp_stream.h"

namespace velmori::opcua {

namespace {

// A session lives for one fetch; one the client could not close is gone
// from the server after this.
constexpr std::chrono::milliseconds kSessionTimeout{30000};

}  // namespace

std::unique_ptr<Client> Client::Connect(std::string_view endpoint_url,
                                        const ClientOptions& options) {
  const EndpointAddress address = ParseEndpointUrl(endpoint_url);
  // The same timeout sets the deadline for the TCP connect.
  return ConnectOver(TcpStream::Connect(address.host, address.port, DeadlineIn(options.timeout)),
                     endpoint_url, options);
}

std::unique_ptr<Client> Client::ConnectOver(std::unique_ptr<Stream> stream,
                                            std::string_view endpoint_url,
                                            const ClientOptions& options) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<Client> client(new Client(std::move(stream), std::string(endpoint_url), options));
  // If Open throws, the unique_ptr destroys the client on the way out, and its destructor runs
  // Close before the failure propagates.
  client->Open();
  return client;
}

Client::Client(std::unique_ptr<Stream> stream, std::string endpoint_url,
               const ClientOptions& options)
    : channel_(std::move(stream), endpoint_url, options.timeout),
      endpoint_url_(std::move(endpoint_url)),
      options_(options) {}

Client::~Client() { Close(); }

RequestHeader Client::NextRequest() {
  RequestHeader h;
  h.authentication_token = authentication_token_;
  // The same number goes to Call and to the decoder, which fails on an answer carrying another
  // handle.
  h.request_handle = channel_.NextRequestId();
  h.timeout_hint_ms = static_cast<uint32_t>(options_.timeout.count());
  return h;
}

void Client::Open() {
  channel_.Open();
  RequestHeader h = NextRequest();
  const CreatedSession session = DecodeCreateSessionResponse(
      channel_.Call(h.request_handle,
                    EncodeCreateSessionRequest(h, endpoint_url_, options_.session_name,
                                               static_cast<double>(kSessionTimeout.count()),
                                               kMaxMessageSize)),
      h.request_handle);
  // The session counts as open as soon as it exists, so a failed ActivateSession still gets a
  // CloseSession from Close.
  authentication_token_ = session.authentication_token;
  session_open_ = true;
  h = NextRequest();
  DecodeActivateSessionResponse(
      channel_.Call(h.request_handle, EncodeActivateSessionRequest(h, session.anonymous_policy_id)),
      h.request_handle);
}

std::vector<DataValue> Client::ReadValues(const std::vector<NodeId>& nodes) {
  const RequestHeader h = NextRequest();
  return DecodeReadResponse(channel_.Call(h.request_handle, EncodeReadRequest(h, nodes)),
                            h.request_handle, nodes.size());
}

std::vector<std::string> Client::ReadNamespaceArray() {
  // Indexing [0] is sound because DecodeReadResponse fails unless it returns exactly one result
  // per node.
  const DataValue v = ReadValues({NodeId::Numeric(0, kNamespaceArrayNode)})[0];
  if (IsBad(v.status) || v.value.type != BuiltinType::kString || !v.value.is_array) {
    // A good status with the wrong type or no array is reported as BadUnknownResponse.
    Fail(IsBad(v.status) ? v.status : status::kBadUnknownResponse, "OpcUa.ReadNamespaceArray",
         "the server's NamespaceArray is no list of texts (" + StatusText(v.status) + ")");
  }
  return v.value.strings;
}

void Client::Close() {
  if (session_open_ && !channel_.broken()) {
    // Cleared before the call, so a CloseSession that fails is never tried again.
    session_open_ = false;
    try {
      const RequestHeader h = NextRequest();
      DecodeCloseSessionResponse(channel_.Call(h.request_handle, EncodeCloseSessionRequest(h)),
                                 h.request_handle);
    } catch (const Failure&) {
      // The server lets the session expire.
    }
  }
  session_open_ = false;
  // Runs whether or not a session was open.
  channel_.Close();
}

}  // namespace velmori::opcua
