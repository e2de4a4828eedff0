#include "platform/ipc/dde.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/error.h"
#include "platform/files/fd.h"
#include "platform/files/file_failure.h"
#include "platform/files/poll_wait.h"
#include "platform/ipc/local_name.h"
#include "platform/ipc/local_socket.h"
#include "platform/process/program_folder.h"

namespace velmori {

namespace {

using Clock = std::chrono::steady_clock;

// The first byte of a question and of an answer.
constexpr char kRequest = 'R';
constexpr char kPoke = 'P';
constexpr char kYes = '+';
constexpr char kNo = '-';

// Clients that come in one burst are answered in one Poll up to this many;
// the rest wait for the next, so a flood cannot hold the owner's loop.
constexpr int kMaxAnswersPerPoll = 64;

// A socket is reached through "/proc/self/fd/<n>/<name>", which must fit
// in sun_path (108 bytes) whatever n is; longer names keep their beginning
// for the reader and end in a hash of the whole.
constexpr size_t kMaxKeyLength = 66;
constexpr size_t kKeptPrefix = 48;

std::string SocketName(std::string_view application, std::string_view topic) {
  return LocalNameKey(application, topic, kMaxKeyLength, kKeptPrefix) + ".sock";
}

// Where a client looks; only a server makes the folder (RunSubfolder).
std::filesystem::path DdeFolder() { return RunFolderPath() / "dde"; }

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw FileFailure("DdeServer", what, path, error);
}

// One question and its answer; nothing when no server answered in time.
std::optional<std::string> Converse(std::string_view application, std::string_view topic,
                                    const std::string& question,
                                    std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  Fd folder = Fd::Open(DdeFolder(), O_PATH | O_DIRECTORY | O_NOFOLLOW);
  if (folder.get() < 0) return std::nullopt;  // no server has ever served here
  const sockaddr_un address = LocalSocketAddress(folder.get(), SocketName(application, topic));

  Fd sock(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) return std::nullopt;
  for (;;) {
    if (connect(sock.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
      break;
    }
    // A full backlog: the server is busy, not gone; try again until the
    // deadline. Anything else (no file, nobody listening) is final.
    if (errno != EAGAIN && errno != EINTR) return std::nullopt;
    if (MillisecondsLeft(deadline) == 0) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (;;) {
    const ssize_t n = send(sock.get(), question.data(), question.size(), MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(question.size())) break;
    if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return std::nullopt;
    if (!WaitReady(sock.get(), POLLOUT, deadline)) return std::nullopt;
  }
  std::vector<char> buffer(kDdeMaxMessage + 16);
  for (;;) {
    if (!WaitReady(sock.get(), POLLIN, deadline)) return std::nullopt;
    const ssize_t n = recv(sock.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n > 0) return std::string(buffer.data(), static_cast<size_t>(n));
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) return std::nullopt;
  }
}

bool Carriable(std::string_view item, size_t extra) {
  return item.find('\0') == std::string_view::npos && item.size() + extra <= kDdeMaxMessage;
}

}  // namespace

std::unique_ptr<DdeServer> DdeServer::Serve(std::string_view application, std::string_view topic,
                                            RequestHandler on_request, PokeHandler on_poke) {
  const std::filesystem::path folder = RunSubfolder("dde");

  std::unique_ptr<DdeServer> server(new DdeServer());
  server->on_request_ = std::move(on_request);
  server->on_poke_ = std::move(on_poke);

  Fd folder_fd = Fd::Open(folder, O_PATH | O_DIRECTORY | O_NOFOLLOW);
  if (folder_fd.get() < 0) Fail("cannot open", folder.string(), errno);
  const std::string name = SocketName(application, topic);
  const std::string path = (folder / name).string();
  const sockaddr_un address = LocalSocketAddress(folder_fd.get(), name);

  // Close-on-exec: a program the owner starts must not keep it reachable.
  server->listen_fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (server->listen_fd_ < 0) Fail("cannot make a socket for", path, errno);
  for (int attempt = 0;; ++attempt) {
    if (bind(server->listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ==
        0) {
      break;
    }
    const int error = errno;
    if (error != EADDRINUSE || attempt > 0) Fail("cannot listen on", path, error);
    // A file is there. Someone who still listens keeps it; a server that
    // crashed left a socket nobody answers, which is taken over.
    Fd probe(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (probe.get() < 0) Fail("cannot make a socket for", path, errno);
    if (connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ||
        errno == EAGAIN) {
      throw Failure(err::kPathFileAccess, "DdeServer", "already served: " + path);
    }
    unlinkat(folder_fd.get(), name.c_str(), 0);
  }
  // Only our own programs may talk to us.
  if (fchmodat(folder_fd.get(), name.c_str(), 0600, 0) != 0) Fail("cannot protect", path, errno);
  if (listen(server->listen_fd_, 16) != 0) Fail("cannot listen on", path, errno);
  struct stat st {};
  if (fstatat(folder_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    Fail("cannot look at", path, errno);
  }
  server->socket_path_ = path;
  server->socket_dev_ = st.st_dev;
  server->socket_ino_ = st.st_ino;
  return server;
}

DdeServer::~DdeServer() {
  if (listen_fd_ < 0) return;
  // Remove the file only while it is still ours.
  struct stat st {};
  if (!socket_path_.empty() && stat(socket_path_.c_str(), &st) == 0 && st.st_dev == socket_dev_ &&
      st.st_ino == socket_ino_) {
    unlink(socket_path_.c_str());
  }
  close(listen_fd_);
}

int DdeServer::Poll(std::chrono::milliseconds wait) {
  if (wait.count() > 0) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return 0;  // nothing came, or a signal
  }
  int answered = 0;
  for (int i = 0; i < kMaxAnswersPerPoll; ++i) {
    const int connection = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;  // EAGAIN: nobody else waits
    }
    Fd guard(connection);
    std::vector<char> buffer(kDdeMaxMessage + 16);
    if (!WaitReady(connection, POLLIN, Clock::now() + kDdeServeWait)) {
      continue;
    }
    const ssize_t n = recv(connection, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n <= 0) continue;  // a client that left without a question
    const std::string answer =
        DdeAnswer(std::string_view(buffer.data(), static_cast<size_t>(n)), on_request_, on_poke_);
    send(connection, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ++answered;
  }
  return answered;
}

std::string DdeAnswer(std::string_view question, const DdeServer::RequestHandler& on_request,
                      const DdeServer::PokeHandler& on_poke) {
  if (question.empty()) return std::string(1, kNo);
  try {
    if (question[0] == kRequest && Carriable(question.substr(1), 1)) {
      const std::optional<std::string> text =
          on_request ? on_request(question.substr(1)) : std::nullopt;
      if (text && text->size() + 1 <= kDdeMaxMessage) return kYes + *text;
    } else if (question[0] == kPoke) {
      const std::string_view rest = question.substr(1);
      const size_t end = rest.find('\0');
      if (end != std::string_view::npos && on_poke &&
          on_poke(rest.substr(0, end), rest.substr(end + 1))) {
        return std::string(1, kYes);
      }
    }
  } catch (...) {
    // The owner's fault must not end its own loop: the client hears no.
  }
  return std::string(1, kNo);
}

std::optional<std::string> DdeRequest(std::string_view application, std::string_view topic,
                                      std::string_view item, std::chrono::milliseconds timeout) {
  if (!Carriable(item, 1)) return std::nullopt;
  try {
    const std::optional<std::string> answer =
        Converse(application, topic, kRequest + std::string(item), timeout);
    if (!answer || answer->empty() || (*answer)[0] != kYes) return std::nullopt;
    return answer->substr(1);
  } catch (const std::exception&) {
    return std::nullopt;  // no program folder to look in: no server either
  }
}

bool DdePoke(std::string_view application, std::string_view topic, std::string_view item,
             std::string_view value, std::chrono::milliseconds timeout) {
  if (!Carriable(item, 2 + value.size())) return false;
  std::string question(1, kPoke);
  question += item;
  question.push_back('\0');
  question += value;
  try {
    const std::optional<std::string> answer = Converse(application, topic, question, timeout);
    return answer && *answer == std::string(1, kYes);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace velmori
