#ifndef VELMORI_PLATFORM_IPC_DDE_H_
#define VELMORI_PLATFORM_IPC_DDE_H_

// Conversations between programs of one installation about named items of
// text, as the settings program has with the collection engine: a client
// asks a server (known by application and topic) for an item's text, or
// pokes a new text into an item. Each conversation is one question and one
// answer over a Unix-domain socket in the run folder's "dde" folder, named
// after application and topic; both compare without regard to ASCII case,
// and any text is safe as either, it never names a path. The folder and
// the sockets are this account's alone: no other account can talk to a
// server or stand in for one.
//
// Nothing here ever waits without a limit: a server that is gone, stuck or
// slow makes the client give up after its timeout, and a client that
// connects and says nothing costs the server at most kDdeServeWait.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmori {

// How long a client waits for its answer unless told otherwise.
inline constexpr std::chrono::milliseconds kDdeTimeout{2000};
// How long a server waits for the question of a client that has connected.
inline constexpr std::chrono::milliseconds kDdeServeWait{500};
// The longest item plus value text a conversation carries.
inline constexpr size_t kDdeMaxMessage = 65536 - 16;

class DdeServer {
 public:
  // The item's text, or nothing when the server has no such item.
  using RequestHandler = std::function<std::optional<std::string>(std::string_view item)>;
  // Whether the server took the value for the item.
  using PokeHandler = std::function<bool(std::string_view item, std::string_view value)>;

  // Serves (application, topic) until the object is destroyed. A server of
  // the same name that is still listening makes this a Failure
  // (err::kPathFileAccess): two servers must not answer for one name. One
  // that crashed left only a dead socket file, which is replaced. A socket
  // that cannot be made is a Failure too.
  static std::unique_ptr<DdeServer> Serve(std::string_view application, std::string_view topic,
                                          RequestHandler on_request, PokeHandler on_poke);

  ~DdeServer();
  DdeServer(const DdeServer&) = delete;
  DdeServer& operator=(const DdeServer&) = delete;

  // Waits up to `wait` (0: not at all) for a client, then answers
  // every client that has come, each through the handlers. Returns how
  // many questions were answered. Handlers run on the calling thread; an
  // exception from a handler is answered as a refusal and goes no further.
  int Poll(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

  // The descriptor that becomes readable when a client comes, for an
  // event loop that watches descriptors.
  int fd() const { return listen_fd_; }

 private:
  DdeServer() = default;
  void Answer(int connection);

  int listen_fd_ = -1;
  std::string socket_path_;
  dev_t socket_dev_ = 0;
  ino_t socket_ino_ = 0;
  RequestHandler on_request_;
  PokeHandler on_poke_;
};

// A server's answer, with these handlers, to one question as it came off
// the socket: "+" and the item's text for a request the server has, "+"
// for a poke it took, "-" for anything else (an empty question, an unknown
// kind, an item the conversation cannot carry, a poke without the NUL that
// ends its item, a text too long to answer, a handler that throws). This
// is all a server makes of a client's bytes.
std::string DdeAnswer(std::string_view question, const DdeServer::RequestHandler& on_request,
                      const DdeServer::PokeHandler& on_poke);

// The text of `item` from the server of (application, topic); nothing when
// no server answers within `timeout`, the server has no such item, or
// the item text is not one the conversation can carry (a NUL in it, too
// long). Never throws for a missing or broken server.
std::optional<std::string> DdeRequest(std::string_view application, std::string_view topic,
                                      std::string_view item,
                                      std::chrono::milliseconds timeout = kDdeTimeout);

// Sends `value` to `item` of the server of (application, topic). Returns
// whether the server took it within `timeout`.
bool DdePoke(std::string_view application, std::string_view topic, std::string_view item,
             std::string_view value, std::chrono::milliseconds timeout = kDdeTimeout);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_IPC_DDE_H_
