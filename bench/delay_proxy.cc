/*
 * Relays TCP connections on a background thread and holds every chunk read from either side for
 * the current delay_ before forwarding it. Serve polls the relay's listener, its wake descriptor
 * and both ends of every Link. Each pass delivers the chunks that are due, accepts any new client,
 * and then queues newly read bytes stamped with the read time plus the delay. A close on one side
 * travels as an empty chunk and shuts down the other side's writing after the same delay. Once
 * pulled_ is set, queued data is dropped and new clients go to Hang. The destructor wakes the loop
 * and joins the thread.
 */
#include "bench/delay_proxy.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace velmori::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
  Clock::time_point due;
  std::string bytes;  // empty: the sender closed its side
  // Counts the bytes of this chunk already written, so that a partial send resumes where it
  // stopped.
  size_t sent = 0;
};

// One direction of a connection.
struct Pipe {
  int from = -1;
  int to = -1;
  // Holds chunks in arrival order, with due times that never decrease.
  std::deque<Chunk> queue;
  bool from_closed = false;
  bool done = false;  // closed and all delivered
};

struct Link {
  Pipe up, down;
};

void NonBlocking(int fd) {
  // Non-blocking sockets make a full buffer return EAGAIN instead of stalling the single thread.
  // TCP_NODELAY sends each delivered chunk at once, with no coalescing delay added to the intended
  // one.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Delivers what is due; false when the pipe waits for room to write.
bool Deliver(Pipe& p, Clock::time_point now) {
  // Delivery stops at the first chunk that is not yet due, so order is kept.
  while (!p.queue.empty() && p.queue.front().due <= now) {
    Chunk& c = p.queue.front();
    if (c.bytes.empty()) {
      // The half-close passes the sender's close on, and the pipe counts as finished.
      shutdown(p.to, SHUT_WR);
      p.queue.pop_front();
      p.done = true;
      continue;
    }
    const ssize_t n = send(p.to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
    if (n < 0) {
      // A full buffer returns false so the caller polls for POLLOUT. Any other error drops the
      // rest of the queue and finishes the pipe.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
      p.queue.clear();
      p.done = true;
      return true;
    }
    c.sent += static_cast<size_t>(n);
    // A partial send keeps the chunk at the front with its offset.
    if (c.sent < c.bytes.size()) return false;
    p.queue.pop_front();
  }
  return true;
}

}  // namespace

int UriPort(const std::string& uri) {
  const size_t host = uri.find('@') != std::string::npos ? uri.find('@') + 1 : uri.find("://") + 3;
  const size_t colon = uri.find(':', host);
  const size_t slash = uri.find('/', host);
  if (colon == std::string::npos || (slash != std::string::npos && colon > slash)) return 0;
  return std::stoi(uri.substr(colon + 1, slash - colon - 1));
}

void DelayProxy::SharePasswordFile(const std::string& folder) {
  const char* given = std::getenv("PGPASSFILE");
  if (given == nullptr) return;
  password_file_ = given;
  std::ifstream in(given);
  const std::string copy = folder + "/pgpass";
  std::ofstream out(copy);
  // Each line that names the target port is kept and is followed by a copy naming the relay's
  // port. For example, with relay port 40001, "h:5432:db:u:x" is also written as "h:40001:db:u:x".
  const std::string port = ":" + std::to_string(relay_.target_port()) + ":";
  for (std::string line; std::getline(in, line);) {
    out << line << "\n";
    const size_t at = line.find(port);
    if (at != std::string::npos) {
      out << line.substr(0, at) << ":" << relay_.port() << ":" << line.substr(at + port.size())
          << "\n";
    }
  }
  out.close();
  // libpq ignores a password file that group or others can read.
  chmod(copy.c_str(), 0600);
  // The change is process-wide, and the destructor restores the original path.
  setenv("PGPASSFILE", copy.c_str(), 1);
}

DelayProxy::DelayProxy(int target_port) : relay_(target_port, "the delaying proxy") {
  // The thread starts only after relay_ is fully built.
  thread_ = std::thread([this] { Serve(); });
}

DelayProxy::~DelayProxy() {
  // The wake makes fds[1] readable, so Serve breaks out of its loop and the join can return.
  relay_.Wake();
  thread_.join();
  if (!password_file_.empty()) setenv("PGPASSFILE", password_file_.c_str(), 1);
}

void DelayProxy::Serve() {
  std::vector<std::unique_ptr<Link>> links;
  for (;;) {
    const Clock::time_point now = Clock::now();
    // fds[0] is the listener and fds[1] the wake. Pipe k then has its source at 2 + 2k and its
    // destination at 3 + 2k.
    std::vector<pollfd> fds{{relay_.listener(), POLLIN, 0}, {relay_.wake(), POLLIN, 0}};
    std::vector<Pipe*> pipes;
    int timeout_ms = -1;
    const bool pulled = pulled_.load();
    for (auto& link : links) {
      if (pulled) {
        link->up.queue.clear();
        link->down.queue.clear();
        continue;
      }
      for (Pipe* p : {&link->up, &link->down}) {
        const bool room = Deliver(*p, now);
        short events = p->from_closed ? 0 : POLLIN;
        // POLLOUT is asked for only when a send would block. Otherwise the poll timeout is the
        // earliest due time, and -1 (wait forever) when nothing is queued.
        if (!room) events |= POLLOUT;
        if (room && !p->queue.empty()) {
          const auto wait =
              std::chrono::ceil<std::chrono::milliseconds>(p->queue.front().due - now);
          // Rounding up keeps the wake-up from coming before the chunk is due, and an overdue
          // chunk gives 0.
          const int ms = static_cast<int>(std::max<int64_t>(wait.count(), 0));
          timeout_ms = timeout_ms < 0 ? ms : std::min(timeout_ms, ms);
        }
        // A closed source still takes its slot, with no events asked, so the index pairs stay
        // aligned.
        fds.push_back({p->from, static_cast<short>(events & POLLIN), 0});
        fds.push_back({p->to, static_cast<short>(events & POLLOUT), 0});
        pipes.push_back(p);
      }
    }
    if (poll(fds.data(), fds.size(), timeout_ms) < 0 && errno != EINTR) return;
    // A wake ends the loop before any accept or read.
    if (fds[1].revents != 0) break;
    if ((fds[0].revents & POLLIN) && pulled) {
      const int client = relay_.TakeClient();
      if (client >= 0) relay_.Hang(client);  // accepted after the pull
    } else if (fds[0].revents & POLLIN) {
      const int client = relay_.TakeClient();
      // Each client gets its own server connection. If either side fails, both descriptors are
      // closed.
      const int server = client >= 0 ? relay_.ConnectTarget() : -1;
      if (client >= 0 && server >= 0) {
        NonBlocking(client);
        NonBlocking(server);
        auto link = std::make_unique<Link>();
        // up carries client to server and down carries server to client, so the two pipes share
        // the same two descriptors.
        link->up.from = link->down.to = client;
        link->up.to = link->down.from = server;
        links.push_back(std::move(link));
      } else {
        if (client >= 0) close(client);
        if (server >= 0) close(server);
      }
    }
    const Clock::time_point read_at = Clock::now();
    // The delay is read once per pass. A change applies to bytes read from then on, and chunks
    // already queued keep their due times.
    const std::chrono::milliseconds delay = delay_.load();
    for (size_t k = 0; k < pipes.size(); ++k) {
      Pipe& p = *pipes[k];
      // POLLHUP or POLLERR also leads to a recv, which reports the close or the error.
      if (p.from_closed || (fds[2 + 2 * k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buf[65536];
      const ssize_t n = recv(p.from, buf, sizeof buf, 0);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      // In order: a chunk is never due before the one ahead of it.
      Clock::time_point due = read_at + delay;
      // After the delay drops from 50 to 10 ms, a chunk read at t=100 would be due at 110. If the
      // chunk ahead is due at 140, the new chunk waits until 140.
      if (!p.queue.empty()) due = std::max(due, p.queue.back().due);
      // End of stream (0) and an error (-1) both close the source after the delay.
      if (n <= 0) {
        p.from_closed = true;
        p.queue.push_back({due, std::string()});
      } else {
        p.queue.push_back({due, std::string(buf, static_cast<size_t>(n))});
      }
    }
    std::erase_if(links, [](const std::unique_ptr<Link>& link) {
      // A link goes only after both directions have delivered their close. Closing up's two
      // descriptors closes down's too, since they are shared.
      if (!link->up.done || !link->down.done) return false;
      close(link->up.from);
      close(link->up.to);
      return true;
    });
  }
  // Links still open at shutdown are closed without delivering what is queued.
  for (auto& link : links) {
    close(link->up.from);
    close(link->up.to);
  }
}

}  // namespace velmori::bench
