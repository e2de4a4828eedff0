// The tag editor's information fetch against a real OPC UA server.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "settings/opc_fetch.h"
#include "settings/opc_ua_source.h"
#include "tests/opcua_test_server.h"
#include "testsupport/scripted_messages.h"

namespace velmori {

void PrintTo(const TagInfoBoxes& b, std::ostream* os) {
  *os << "{" << b.comment << " | " << b.max << " | " << b.min << " | " << b.unit << "}";
}

namespace {

constexpr char kGeneral[] = "情報が取得できませんでした";
const TagInfoBoxes kBefore{"old comment", "old max", "old min", "old unit"};

struct Fetched {
  TagInfoBoxes boxes = kBefore;
  std::vector<std::string> notices;
  std::optional<std::string> failure;
  std::chrono::steady_clock::duration took{};
};

// A real server gets time to spare on a loaded machine; the time-out
// itself is tried on the silent listener.
constexpr std::chrono::seconds kServerTimeout{20};

Fetched Fetch(const std::string& tag, const std::string& url,
              std::chrono::milliseconds timeout = kServerTimeout) {
  OpcUaItemSource source(url, "", timeout);
  ScriptedMessages messages;
  Fetched f;
  const auto start = std::chrono::steady_clock::now();
  f.failure = FetchTagInfo(tag, source, messages, f.boxes);
  f.took = std::chrono::steady_clock::now() - start;
  f.notices = messages.texts();
  return f;
}

// A loopback port with a listener that never accepts nor answers.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
    }
    url_ = "opc.tcp://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  }
  ~SilentListener() { close(fd_); }
  const std::string& url() const { return url_; }
  // Whether a client has connected.
  bool Called() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

 private:
  int fd_ = -1;
  std::string url_;
};

TEST(OpcFetchE2eTest, TagsOfARealServer) {
  // The plant's clock runs nine hours ahead of UTC.
  const char* old_tz = getenv("TZ");
  const std::string saved_tz = old_tz != nullptr ? old_tz : "";
  setenv("TZ", "JST-9", 1);
  tzset();
  test::OpcUaTestServer server;
  const struct {
    const char* tag;
    TagInfoBoxes after;
    std::vector<std::string> notices;
  } cases[] = {
      {"FIC101", {"Boiler feed water", "250.5", "-12.25", "m3/h"}, {}},
      // Blanks around the texts go; 100.0 is "100".
      {"TI202", {"冷却水 出口温度", "100", "0", "℃"}, {}},
      {"PI303",
       {"Steam header pressure", "1.6", "0.0001", "old unit"},
       {"単位が取得できませんでした"}},
      {"NOSUCH",
       kBefore,
       {"タグ説明が取得できませんでした", "最大値が取得できませんでした",
        "最小値が取得できませんでした", "単位が取得できませんでした"}},
      // A localized text, a large double and an integer.
      {"KW404", {"Main incomer power", "1E+20", "-5000", "kW"}, {}},
      // A float reads as the digits it holds; a small double in the
      // exponent form.
      {"FL505", {"Tank level", "0.1", "1E-05", "%"}, {}},
      // Known only in the server's second namespace.
      {"AI707", {"Second namespace", "7", "3", "A"}, {}},
      // A unit the server refuses to read.
      {"LK909", {"Locked unit", "9", "1", "old unit"}, {"単位が取得できませんでした"}},
      // A limit without a value stops the fetch; the description stays.
      {"NV606", {"Spare", "old max", "old min", "old unit"}, {kGeneral}},
      // Date-times in the plant's time, the date alone at midnight; truth
      // values as their names.
      {"SW110", {"2024/01/05 13:30:15", "True", "False", "2024/01/05"}, {}},
      // An array has no text form.
      {"AR111", {"Array limit", "old max", "old min", "old unit"}, {kGeneral}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const Fetched f = Fetch(c.tag, server.url());
    EXPECT_EQ(f.boxes, c.after);
    EXPECT_EQ(f.notices, c.notices);
    EXPECT_EQ(f.failure.has_value(), c.notices == std::vector<std::string>{kGeneral})
        << f.failure.value_or("");
  }
  if (old_tz != nullptr) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(OpcFetchE2eTest, NoServerOnThePort) {
  std::string url;
  {
    SilentListener gone;
    url = gone.url();
  }
  const Fetched f = Fetch("FIC101", url, std::chrono::milliseconds(500));
  EXPECT_EQ(f.boxes, kBefore);
  EXPECT_EQ(f.notices, std::vector<std::string>{kGeneral});
  EXPECT_NE(f.failure.value_or("").find("cannot connect"), std::string::npos);
  EXPECT_LT(f.took, std::chrono::seconds(10));
}

TEST(OpcFetchE2eTest, AServerThatAcceptsAndNeverAnswers) {
  SilentListener silent;
  const Fetched f = Fetch("FIC101", silent.url(), std::chrono::milliseconds(500));
  EXPECT_EQ(f.boxes, kBefore);
  EXPECT_EQ(f.notices, std::vector<std::string>{kGeneral});
  EXPECT_NE(f.failure.value_or("").find("did not answer in time"), std::string::npos)
      << f.failure.value_or("");
  // The time-out, not a hang: back long before this.
  EXPECT_LT(f.took, std::chrono::seconds(10));
}

TEST(OpcFetchE2eTest, AnEmptyTagNameMakesNoConnection) {
  SilentListener listener;
  const Fetched f = Fetch("", listener.url(), std::chrono::milliseconds(500));
  EXPECT_EQ(f.notices, std::vector<std::string>{"タグ名を入力して下さい"});
  EXPECT_EQ(f.boxes, kBefore);
  EXPECT_FALSE(listener.Called());
}

}  // namespace
}  // namespace velmori
