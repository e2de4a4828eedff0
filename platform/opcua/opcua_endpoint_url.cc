/*
 * Splits an opc.tcp endpoint URL into host and port, defaulting the port to 4840. Anything else
 * fails with BadTcpEndpointUrlInvalid under OpcUa.Connect, with the URL quoted and the reason
 * given.
 */
#include "platform/opcua/opcua_endpoint_url.h"

#include "platform/base/quoted_text.h"
#include "platform/opcua/opcua_status.h"

namespace velmori::opcua {

namespace {

constexpr std::string_view kScheme = "opc.tcp://";

bool StartsWithScheme(std::string_view url) {
  if (url.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    char c = url[i];
    // Only ASCII upper-case letters are folded, so the scheme matches in any case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

[[noreturn]] void Invalid(std::string_view url, const std::string& problem) {
  Fail(status::kBadTcpEndpointUrlInvalid, "OpcUa.Connect",
       QuotedText(url) + " is no opc.tcp URL: " + problem);
}

}  // namespace

EndpointAddress ParseEndpointUrl(std::string_view url) {
  if (!StartsWithScheme(url)) Invalid(url, "it does not start with opc.tcp://");
  std::string_view rest = url.substr(kScheme.size());
  // The path is dropped; with no '/', find returns npos and all of rest is kept.
  rest = rest.substr(0, rest.find('/'));
  EndpointAddress a;
  std::string_view port;
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) Invalid(url, "an IPv6 address without its ']'");
    // The brackets are stripped, for example "[::1]:4840" gives host "::1" and leaves ":4840".
    a.host = std::string(rest.substr(1, close - 1));
    rest = rest.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') Invalid(url, "text after the IPv6 address");
      port = rest.substr(1);
      if (port.empty()) Invalid(url, "an empty port");
    }
  } else {
    const size_t colon = rest.find(':');
    a.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) {
      port = rest.substr(colon + 1);
      if (port.empty()) Invalid(url, "an empty port");
    }
  }
  if (a.host.empty()) Invalid(url, "no host");
  if (!port.empty()) {
    unsigned long n = 0;
    for (char c : port) {
      // Checking n before each digit stops overflow on long inputs: "99999999999999999999" fails
      // at its sixth digit, once n is 99999.
      if (c < '0' || c > '9' || n > 65535) Invalid(url, "the port is not a number of 1 to 65535");
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
    // Catches 0, and five-digit values above the range such as 65536.
    if (n < 1 || n > 65535) Invalid(url, "the port is not a number of 1 to 65535");
    a.port = static_cast<uint16_t>(n);
  }
  return a;
}

}  // namespace velmori::opcua
