#include "testsupport/link_cut_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

namespace velmori::test {
namespace {

int LocalPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

uint32_t Int32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return ntohl(v);
}

// The NUL-ended text at `at` of a message, and where the next one begins.
std::string TextAt(const std::string& s, size_t at, size_t end, size_t* next) {
  const size_t nul = s.find('\0', at);
  const size_t stop = nul == std::string::npos || nul > end ? end : nul;
  *next = stop + 1;
  return s.substr(at, stop - at);
}

// Sends all of `bytes`, waiting for room as long as it takes.
bool SendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else {
      return false;
    }
  }
  return true;
}

bool Shell(const std::string& command) {
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// The class of the loopback's traffic that goes nowhere (OwnLoopback).
constexpr char kSilentClass[] = "1:20";

}  // namespace

// One connection through the proxy.
struct LinkCutProxy::Link {
  int client = -1;
  int server = -1;
  int server_side_port = 0;  // the proxy's port towards the server
  // What the client sent that is not forwarded yet.
  std::string held;
  size_t parsed = 0;         // of `held`: whole messages read
  size_t pipeline_from = 0;  // of `held`: where the pipeline in hand began
  bool startup = true;       // before the startup message: no message type
  std::set<std::string> matching_statements;
  // A match waiting for the end of its pipeline (kAfterAnswerAsked).
  bool answer_asked = false;
};

LinkCutProxy::LinkCutProxy(int target_port, std::function<void(int)> silence)
    : relay_(target_port, "the link-cutting proxy"), silence_(std::move(silence)) {
  thread_ = std::thread([this] { Serve(); });
}

LinkCutProxy::~LinkCutProxy() {
  relay_.Wake();
  thread_.join();
  for (auto& link : links_) {
    close(link->client);
    close(link->server);
  }
}

void LinkCutProxy::CutAt(LinkCut where, const std::string& pattern) {
  std::lock_guard<std::mutex> lock(mu_);
  where_ = where;
  pattern_ = pattern;
}

void LinkCutProxy::Cut() {
  cut_.store(true);
  for (auto& link : links_) silence_(link->server_side_port);
}

bool LinkCutProxy::Upstream(Link& link) {
  std::string pattern;
  LinkCut where;
  {
    std::lock_guard<std::mutex> lock(mu_);
    pattern = pattern_;
    where = where_;
  }
  std::string& s = link.held;
  // How much of `held` goes on now; npos: all whole pipelines.
  size_t release = std::string::npos;
  bool cut = false;
  while (!cut) {
    const size_t at = link.parsed;
    size_t end = 0;
    char type = 0;
    if (link.startup) {
      if (s.size() < at + 8) break;
      end = at + Int32At(s, at);
      if (s.size() < end) break;
      // A request for TLS or encryption, or to cancel, comes before the
      // startup message.
      const uint32_t code = Int32At(s, at + 4);
      link.startup = code == 80877103 || code == 80877104 || code == 80877102;
      link.parsed = link.pipeline_from = end;
      continue;
    }
    if (s.size() < at + 5) break;
    type = s[at];
    end = at + 1 + Int32At(s, at + 1);
    if (s.size() < end) break;
    link.parsed = end;
    bool match = false;
    size_t next = 0;
    if (!pattern.empty() && (type == 'P' || type == 'Q' || type == 'B')) {
      const std::string first = TextAt(s, at + 5, end, &next);
      if (type == 'Q') {
        match = first.find(pattern) != std::string::npos;
      } else if (type == 'P') {
        const std::string text = TextAt(s, next, end, &next);
        if (text.find(pattern) != std::string::npos) {
          if (first.empty()) {
            match = true;
          } else {
            link.matching_statements.insert(first);
          }
        }
      } else {
        match = link.matching_statements.count(TextAt(s, next, end, &next)) > 0;
      }
    }
    // Cut ahead of a request, it is one that ends a pipeline of others.
    if (where != LinkCut::kAfterAnswerAsked && at == link.pipeline_from) match = false;
    if (match && !link.answer_asked) {
      switch (where) {
        case LinkCut::kBefore:
          release = at;
          cut = true;
          break;
        case LinkCut::kMidwayBefore:
          release = link.pipeline_from + (at - link.pipeline_from) / 2;
          cut = true;
          break;
        case LinkCut::kAfterAnswerAsked: link.answer_asked = true; break;
      }
      if (cut) break;
    }
    // What is not part of a pipeline (a sync, a simple query, a password)
    // ends the one in hand.
    if (std::strchr("PBDEC", type) == nullptr) {
      link.pipeline_from = end;
      if (link.answer_asked) {
        release = end;
        cut = true;
      }
    }
  }
  // A cut asked holds back the pipeline in hand until it ends or is cut.
  if (release == std::string::npos) release = pattern.empty() ? link.parsed : link.pipeline_from;
  if (release > 0) {
    SendAll(link.server, s.substr(0, release));
    s.erase(0, release);
    link.parsed -= release;
    link.pipeline_from -= std::min(link.pipeline_from, release);
  }
  return cut;
}

void LinkCutProxy::Serve() {
  for (;;) {
    std::vector<pollfd> fds{{relay_.listener(), POLLIN, 0}, {relay_.wake(), POLLIN, 0}};
    const bool cut = cut_.load();
    if (!cut) {
      for (auto& link : links_) {
        fds.push_back({link->client, POLLIN, 0});
        fds.push_back({link->server, POLLIN, 0});
      }
    }
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) break;
    if (fds[0].revents & POLLIN) {
      const int client = relay_.TakeClient();
      if (client >= 0 && cut) {
        relay_.Hang(client);  // made after the cut
      } else if (client >= 0) {
        const int server = relay_.ConnectTarget();
        if (server >= 0) {
          auto link = std::make_unique<Link>();
          link->client = client;
          link->server = server;
          link->server_side_port = LocalPort(server);
          links_.push_back(std::move(link));
        } else {
          close(client);
        }
      }
    }
    if (cut) continue;
    std::vector<size_t> gone;
    for (size_t k = 0; k < links_.size() && !cut_.load(); ++k) {
      Link& link = *links_[k];
      char buf[65536];
      if (fds[2 + 2 * k].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = recv(link.client, buf, sizeof buf, 0);
        if (n <= 0) {
          gone.push_back(k);
          continue;
        }
        link.held.append(buf, static_cast<size_t>(n));
        if (Upstream(link)) Cut();
      }
      if (!cut_.load() && (fds[3 + 2 * k].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = recv(link.server, buf, sizeof buf, 0);
        if (n <= 0 || !SendAll(link.client, std::string(buf, static_cast<size_t>(n)))) {
          gone.push_back(k);
        }
      }
    }
    if (cut_.load()) continue;
    // A connection either side ended goes: the other side is closed too.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
      close(links_[*it]->client);
      close(links_[*it]->server);
      links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(*it));
    }
  }
}

std::string OwnLoopback() {
  if (geteuid() != 0) return "cutting a link silently needs root (a network namespace and tc)";
  if (unshare(CLONE_NEWNET) != 0)
    return std::string("no network namespace of its own: ") + std::strerror(errno);
  const std::string silent = kSilentClass;
  // Everything goes as ever, but what the filters send to the silent
  // class, which holds it for hours: lost, as on a dead link. The sender
  // sees it leave (a packet dropped outright would tell it its own
  // system is congested, and it would keep trying).
  if (!Shell("ip link set lo up") || !Shell("tc qdisc add dev lo root handle 1: htb default 10") ||
      !Shell("tc class add dev lo parent 1: classid 1:10 htb rate 100gbit burst 4mb cburst 4mb") ||
      !Shell("tc class add dev lo parent 1: classid " + silent + " htb rate 8bit ceil 8bit")) {
    return "tc cannot shape the loopback (iproute2, the kernel's htb and u32)";
  }
  // The silent class lets its first packet go at once: one large one,
  // spent here, puts the next off by hours.
  if (!SilenceOnLoopback(9)) return "tc cannot filter the loopback (the kernel's u32)";
  const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const sockaddr_in discard = LoopbackAddress(9);
  const std::string big(60000, '\0');
  sendto(udp, big.data(), big.size(), 0, reinterpret_cast<const sockaddr*>(&discard),
         sizeof discard);
  close(udp);
  return "";
}

bool SilenceOnLoopback(int port) {
  const std::string p = std::to_string(port);
  return Shell("tc filter add dev lo parent 1: protocol ip prio 1 u32 match ip dport " + p +
               " 0xffff flowid " + kSilentClass) &&
         Shell("tc filter add dev lo parent 1: protocol ip prio 1 u32 match ip sport " + p +
               " 0xffff flowid " + kSilentClass);
}

}  // namespace velmori::test
