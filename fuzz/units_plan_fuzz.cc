// What velmori-units writes as root from an installation's account's
// texts: the target of its LX_RawData link and its VELMORI.ini. Whatever
// they hold, a drop-in is made only of the lines velmori-units means to
// write, each whole: no text of theirs starts a line, ends a quote or
// names a specifier, and the account's two lines come last, by number.
//
// Input: one byte, the length of the link's target, that many bytes of
// it, then the configuration file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/systemd/units_plan.h"

namespace velmori::fuzz {
namespace {

bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool StartsWith(std::string_view line, std::string_view head, std::string_view* rest) {
  if (!line.starts_with(head)) return false;
  *rest = line.substr(head.size());
  return true;
}

// Whether `line` is one velmori-units means to write.
bool KnownLine(std::string_view line, const UnitsPlan& plan) {
  std::string_view rest;
  if (line == "[Service]" || line == "[Timer]" || line == "OnCalendar=") return true;
  if (StartsWith(line, "# Written by velmori-units ", &rest)) {
    return rest.find(plan.folder) != std::string_view::npos;
  }
  if (StartsWith(line, "ReadWritePaths=\"-", &rest)) {
    if (rest.size() < 2 || rest.back() != '"' || rest.front() != '/') return false;
    rest.remove_suffix(1);
    return rest.find_first_of("\"'\\%") == std::string_view::npos;
  }
  if (StartsWith(line, "OnCalendar=*:", &rest)) return rest.size() == 2 && Digits(rest);
  if (StartsWith(line, "OnCalendar=*-*-* ", &rest)) {
    return rest.size() == 5 && Digits(rest.substr(0, 2)) && rest.substr(2) == ":10";
  }
  return false;
}

void Run(std::string_view input) {
  if (input.empty()) return;
  const size_t link_size = static_cast<uint8_t>(input[0]);
  input.remove_prefix(1);
  InstallationLook look{.folder = "/srv/plant", .owner = 1001, .group = 1002};
  if (link_size > 0) {
    look.raw_link = std::string(input.substr(0, link_size));
    input.remove_prefix(std::min(link_size, input.size()));
  }
  look.ini = std::string(input);

  std::string fault;
  const std::optional<UnitsPlan> plan = PlanUnits(look, &fault);
  if (!plan) {
    Require(!fault.empty(), "a refusal without words");
    Require(fault.find('\n') == std::string::npos, "a refusal shows a line break");
    return;
  }
  Require(fault.empty(), "a plan with a refusal");
  for (const DropIn& d : DropIns(*plan)) {
    Require(IsValidUtf8(d.text), "a drop-in that is not UTF-8");
    Require(!d.text.empty() && d.text.back() == '\n', "a drop-in without its last line end");
    std::string_view text = d.text;
    std::vector<std::string_view> lines;
    while (!text.empty()) {
      const size_t end = text.find('\n');
      lines.push_back(text.substr(0, end));
      text.remove_prefix(end + 1);
    }
    const bool service = d.unit.ends_with(".service");
    const size_t own = service ? 2 : 0;
    Require(lines.size() >= 2 + own, "a drop-in too short");
    for (size_t i = 0; i + own < lines.size(); ++i) {
      Require(KnownLine(lines[i], *plan), "a drop-in line velmori-units does not mean to write");
    }
    if (service) {
      Require(lines[lines.size() - 2] == "User=1001",
              "the account is not the folder's, or not last");
      Require(lines.back() == "Group=1002", "the group is not the folder's, or not last");
    }
  }
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(velmori::fuzz::AsText(data, size));
  return 0;
}
