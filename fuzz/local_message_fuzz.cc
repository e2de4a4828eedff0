// What the servers of the run folder's sockets make of a client's bytes:
// the DDE server's answer to a question and a window holder's test for a
// request to come to the front. The handlers answer by the item they are
// given: nothing, a throw, the item back, or a text about as long as an
// answer can carry.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/ipc/dde.h"
#include "platform/ipc/window_registry.h"

namespace {

using velmori::kDdeMaxMessage;
using velmori::fuzz::Require;

std::optional<std::string> Requested(std::string_view item) {
  Require(item.find('\0') == std::string_view::npos, "a requested item holds a NUL");
  Require(item.size() + 1 <= kDdeMaxMessage, "a requested item is longer than a question");
  if (item.empty()) return std::nullopt;
  switch (static_cast<unsigned char>(item[0]) % 4) {
    case 0: return std::nullopt;
    case 1: throw std::runtime_error("no such item");
    case 2: return std::string(item);
    default: return std::string(kDdeMaxMessage - 2 + item.size() % 3, 'x');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmori;
  const std::string_view question = fuzz::AsText(data, size);

  int requests = 0;
  int pokes = 0;
  std::optional<std::string> text;
  bool taken = false;
  const std::string answer = DdeAnswer(
      question,
      [&](std::string_view item) {
        ++requests;
        Require(question.substr(1) == item, "the requested item is not the question's rest");
        text = std::nullopt;
        text = Requested(item);
        return text;
      },
      [&](std::string_view item, std::string_view value) {
        ++pokes;
        Require(item.find('\0') == std::string_view::npos, "a poked item holds a NUL");
        Require(question.substr(1) == std::string(item) + '\0' + std::string(value),
                "the poked item and value are not the question's rest");
        if (item == "throw") throw std::runtime_error("refused");
        taken = value.size() % 2 == 0;
        return taken;
      });

  Require(!answer.empty() && answer.size() <= kDdeMaxMessage, "an answer of no carriable size");
  Require(answer[0] == '+' || answer[0] == '-', "an answer of neither yes nor no");
  Require(requests + pokes <= 1, "one question asked more than one handler");
  Require(requests == 0 || question[0] == 'R', "a request handled for another kind");
  Require(pokes == 0 || question[0] == 'P', "a poke handled for another kind");
  if (requests == 1) {
    Require(answer == (text && text->size() + 1 <= kDdeMaxMessage ? "+" + *text : "-"),
            "a request answered other than its handler said");
  } else if (pokes == 1) {
    Require(answer == (taken ? "+" : "-"), "a poke answered other than its handler said");
  } else {
    Require(answer == "-", "a question no handler saw was answered yes");
  }
  // Without handlers every question is refused.
  Require(DdeAnswer(question, nullptr, nullptr) == "-", "a server without handlers said yes");

  Require(IsForegroundRequest(question) == (question == "foreground"),
          "a message other than the request brings a window forward");
  return 0;
}
