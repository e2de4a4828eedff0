#include "settings/opc_ua_source.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/opcua/opcua_endpoint_url.h"
#include "platform/opcua/opcua_status.h"

namespace velmori {

namespace {

bool IsOpcTcpUrl(std::string_view name) {
  constexpr std::string_view kScheme = "opc.tcp://";
  if (name.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

// A Float as the decimal number of its own precision: the double nearest
// to its shortest 7-digit form, as the old servers' single-precision
// values read.
double FloatValue(float f) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(f));
  return std::strtod(text, nullptr);
}

// A server's date-time (UTC) as the plant's local time, to the second. One
// that the local calendar cannot show (before the year 100 or past 9999)
// has no text form.
OpcItemValue LocalTime(opcua::UtcTicks utc) {
  constexpr int64_t kTicksPerSecond = 10'000'000;
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  int64_t seconds = utc.ticks / kTicksPerSecond;
  if (utc.ticks % kTicksPerSecond < 0) --seconds;  // the second it lies in
  const std::time_t t = static_cast<std::time_t>(seconds - kSecondsFrom1601To1970);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return {};
  const int year = local.tm_year + 1900;
  if (year < 100 || year > 9999) return {};
  return MakeDateTime(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec);
}

struct ToItemValue {
  OpcItemValue operator()(std::monostate) const { return {}; }
  OpcItemValue operator()(bool v) const { return v; }
  OpcItemValue operator()(opcua::UtcTicks v) const { return LocalTime(v); }
  OpcItemValue operator()(int64_t v) const { return static_cast<double>(v); }
  OpcItemValue operator()(uint64_t v) const { return static_cast<double>(v); }
  OpcItemValue operator()(float v) const { return FloatValue(v); }
  OpcItemValue operator()(double v) const { return v; }
  OpcItemValue operator()(const std::string& v) const { return v; }
};

}  // namespace

std::string OpcEndpointUrl(std::string_view server_name, std::string_view node_name) {
  if (IsOpcTcpUrl(server_name)) return std::string(server_name);
  std::string host = node_name.empty() ? "localhost" : std::string(node_name);
  if (host.find(':') != std::string::npos) host = "[" + host + "]";  // an IPv6 address
  return "opc.tcp://" + host + ":" + std::to_string(opcua::kDefaultPort);
}

OpcItemRead ItemFromDataValue(const opcua::DataValue& value) {
  OpcItemRead read;
  if (opcua::IsBad(value.status)) return read;
  read.readable = true;
  if (!value.value.is_array) read.value = std::visit(ToItemValue(), value.value.scalar);
  return read;
}

OpcUaItemSource::OpcUaItemSource(std::string server_name, std::string node_name,
                                 std::chrono::milliseconds timeout)
    : server_name_(std::move(server_name)), node_name_(std::move(node_name)), timeout_(timeout) {}

std::vector<OpcItemRead> OpcUaItemSource::ReadItems(const std::vector<std::string>& items) {
  opcua::ClientOptions options;
  options.timeout = timeout_;
  options.session_name = "設定";
  const std::unique_ptr<opcua::Client> client =
      opcua::Client::Connect(OpcEndpointUrl(server_name_, node_name_), options);
  const std::vector<std::string> namespaces = client->ReadNamespaceArray();

  // Items not found yet, asked of one namespace after the other.
  std::vector<OpcItemRead> reads(items.size());
  std::vector<size_t> pending(items.size());
  for (size_t i = 0; i < items.size(); ++i) pending[i] = i;
  for (size_t ns = 1; ns < namespaces.size() && ns <= 0xFFFF && !pending.empty(); ++ns) {
    std::vector<opcua::NodeId> nodes;
    for (size_t i : pending)
      nodes.push_back(opcua::NodeId::String(static_cast<uint16_t>(ns), items[i]));
    const std::vector<opcua::DataValue> values = client->ReadValues(nodes);
    std::vector<size_t> unknown;
    for (size_t k = 0; k < pending.size(); ++k) {
      if (values[k].status == opcua::status::kBadNodeIdUnknown) {
        unknown.push_back(pending[k]);
      } else {
        reads[pending[k]] = ItemFromDataValue(values[k]);
      }
    }
    pending = std::move(unknown);
  }
  // What no namespace knows stays unreadable.
  client->Close();
  return reads;
}

}  // namespace velmori
