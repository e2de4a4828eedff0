#include "tools/systemd/units_plan.h"

#include <cstdio>
#include <filesystem>

#include "core/config/config_keys.h"
#include "core/config/config_path.h"
#include "core/databases/db_paths.h"
#include "platform/base/cp932.h"
#include "platform/base/utf8.h"
#include "platform/profile/profile.h"

namespace velmori {
namespace {

// systemd's longest unit name.
constexpr size_t kUnitNameMax = 255;

// A text of another account's as the administrator may see it: in quotes,
// and no byte of it able to move the terminal's cursor or start a line.
std::string Shown(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// The key's value as the programs read it: trimmed, cut where they cut it,
// and the catalogue's value when missing or empty.
std::string SettingOf(const std::string& ini, const ConfigKey& key) {
  const std::optional<std::string> value = FindProfileValue(ini, key.section, key.key);
  std::string text =
      value ? TruncateCp932Bytes(Cp932ToUtf8(*value), ConfigValueBytes(key.section, key.key)) : "";
  if (text.empty() && key.when_missing != nullptr) text = key.when_missing;
  return text;
}

// A number of one or two digits up to `max`, as the dialogs write them.
std::optional<int> SmallNumber(const std::optional<std::string>& text, int max) {
  if (!text || text->empty() || text->size() > 2) return std::nullopt;
  int n = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > max) return std::nullopt;
  return n;
}

bool Beneath(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          (folder == "/" || path[folder.size()] == '/'));
}

// Adds `path` (beneath the installation when relative) to what the units
// may write, unless the installation's folder holds it already: "" or why
// it may not go into a unit.
std::string AddWritable(UnitsPlan& plan, std::string_view what, const std::string& path) {
  if (path.empty()) return "";
  std::string p = (std::filesystem::path(plan.folder) / path).lexically_normal().string();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (std::string fault = PathFormFault(what, p); !fault.empty()) return fault;
  if (Beneath(p, plan.folder)) return "";
  for (const std::string& w : plan.writable) {
    if (w == p) return "";
  }
  plan.writable.push_back(p);
  return "";
}

// The folder that holds a database named as [DB] Name names it, or "" for
// a server's.
std::string DatabaseFolder(const std::string& name, const std::string& folder) {
  const std::string place = FormMasterDbPlace(name, folder).name();
  if (place.empty() || place.front() != '/') return "";
  return std::filesystem::path(place).parent_path().string();
}

}  // namespace

std::string PathFormFault(std::string_view what, std::string_view path) {
  std::string why;
  if (path.empty() || path.front() != '/') {
    why = "is not an absolute path";
  } else if (!IsValidUtf8(path)) {
    why = "is not UTF-8 text";
  } else {
    for (const char ch : path) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == 0x7f) {
        why = "holds a control character (a line break, a tab)";
      } else if (c == '"' || c == '\'' || c == '\\') {
        why = "holds a quote or a backslash";
      } else if (c == '%') {
        why = "holds '%', which systemd reads as a specifier";
      }
      if (!why.empty()) break;
    }
  }
  if (why.empty()) return "";
  return std::string(what) + " " + Shown(path) + " " + why + ": no such text goes into a unit";
}

std::string EscapeUnitPath(std::string_view path) {
  std::string p = std::filesystem::path(path).lexically_normal().string();
  while (!p.empty() && p.back() == '/') p.pop_back();
  while (!p.empty() && p.front() == '/') p.erase(0, 1);
  if (p.empty()) return "-";
  std::string out;
  for (size_t i = 0; i < p.size(); ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       c == ':' || c == '_' || (c == '.' && i > 0);
    if (c == '/') {
      out += '-';
    } else if (plain) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    }
  }
  return out;
}

std::string UnitName(std::string_view name, std::string_view instance, std::string_view kind) {
  return "velmori-" + std::string(name) + "@" + std::string(instance) + "." + std::string(kind);
}

std::optional<UnitsPlan> PlanUnits(const InstallationLook& look, std::string* fault) {
  UnitsPlan plan;
  plan.folder = look.folder;
  if (*fault = PathFormFault("the folder", look.folder); !fault->empty()) return std::nullopt;
  plan.instance = EscapeUnitPath(look.folder);
  if (UnitName("enginewatch", plan.instance, "service").size() > kUnitNameMax) {
    *fault = "the folder " + Shown(look.folder) + " is too long a name for systemd's units";
    return std::nullopt;
  }
  if (look.owner == 0) {
    *fault = look.folder +
             " belongs to root: give it to the account that runs the programs (chown -R ACCOUNT " +
             look.folder + ")";
    return std::nullopt;
  }
  plan.owner = look.owner;
  plan.group = look.group;

  const std::string ini = look.folder + "/VELMORI.ini";
  const std::optional<std::string> minute =
      FindProfileValue(look.ini, keys::kHourlyStartMinute.section, keys::kHourlyStartMinute.key);
  if (minute && *minute == kHourlyOff) {
    plan.hourly_minute.reset();
  } else if (const std::optional<int> m = SmallNumber(minute, 59)) {
    plan.hourly_minute = *m;
  } else {
    *fault = "[Nippou] Minute in " + ini + " is " + Shown(minute.value_or("")) +
             ", no minute from 0 to 59 nor \"99\" (the hourly aggregation off the schedule)";
    return std::nullopt;
  }
  const std::optional<std::string> hour =
      FindProfileValue(look.ini, keys::kScheduledPrintHour.section, keys::kScheduledPrintHour.key);
  if (const std::optional<int> h = SmallNumber(hour, 23)) {
    plan.print_hour = *h;
  } else {
    *fault = "[Teiji] Hour in " + ini + " is " + Shown(hour.value_or("")) +
             ", no hour from 0 to 23: choose the printing hour in 設定 (保守)";
    return std::nullopt;
  }

  // What the programs write outside the folder: the raw folder a link
  // leads to, the printer's folder (a printer named with a '/' is a folder
  // of PDF files), the CSV folder, and the folders of the databases.
  const std::string printer = SettingOf(look.ini, keys::kPrinterDrv);
  const struct {
    std::string what;
    std::string path;
  } outside[] = {
      {"the target of LX_RawData", look.raw_link.value_or("")},
      {"[Printer] Drv", printer.find('/') == std::string::npos ? "" : printer},
      {"[File] Dir", SettingOf(look.ini, keys::kFileDir)},
      {"the folder of [DB] Name", DatabaseFolder(SettingOf(look.ini, keys::kDbName), look.folder)},
      {"the folder of [BackUpDB] Name",
       SettingOf(look.ini, keys::kBackUpDbName).empty()
           ? ""
           : DatabaseFolder(SettingOf(look.ini, keys::kBackUpDbName), look.folder)},
  };
  for (const auto& [what, path] : outside) {
    if (*fault = AddWritable(plan, what, path); !fault->empty()) return std::nullopt;
  }
  return plan;
}

std::vector<DropIn> DropIns(const UnitsPlan& plan) {
  std::vector<DropIn> drop_ins;
  std::string service = "# Written by velmori-units for " + plan.folder + ".\n[Service]\n";
  for (const std::string& path : plan.writable) service += "ReadWritePaths=\"-" + path + "\"\n";
  // Last, so that no line before them could set them otherwise.
  service += "User=" + std::to_string(plan.owner) + "\nGroup=" + std::to_string(plan.group) + "\n";
  for (const char* name : kServiceUnits) {
    drop_ins.push_back({UnitName(name, plan.instance, "service"), service});
  }
  char when[32];
  if (plan.hourly_minute) {
    std::snprintf(when, sizeof when, "*:%02d", *plan.hourly_minute);
    drop_ins.push_back({UnitName("hourly", plan.instance, "timer"),
                        "# Written by velmori-units from [Nippou] Minute of " + plan.folder +
                            "/VELMORI.ini.\n[Timer]\nOnCalendar=\nOnCalendar=" + when + "\n"});
  }
  std::snprintf(when, sizeof when, "*-*-* %02d:10", plan.print_hour);
  drop_ins.push_back({UnitName("autoprint", plan.instance, "timer"),
                      "# Written by velmori-units from [Teiji] Hour of " + plan.folder +
                          "/VELMORI.ini: 設定 shows it as that hour and ten minutes.\n"
                          "[Timer]\nOnCalendar=\nOnCalendar=" +
                          when + "\n"});
  return drop_ins;
}

}  // namespace velmori
