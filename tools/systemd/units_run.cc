/*
 * Turns a command line into a request, reads the installation's VELMORI.ini and LX_RawData link
 * through one folder opened so that others cannot move it, plans the systemd drop-ins from that
 * reading, writes them under the tree's /etc/systemd/system and then enables the timers with
 * systemctl. PutOnSchedule drives these steps in that order. Reading and planning run inside
 * RunTool, so a refusal there returns kUnitsRefused before anything is written. systemctl runs
 * only after every drop-in is on disk. A rooted request reads and writes beneath its root and
 * calls systemctl --root, with no daemon-reload and no --now.
 */
#include "tools/systemd/units_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/base/error.h"
#include "platform/files/checked_folder.h"
#include "platform/files/file_failure.h"
#include "platform/files/file_modes.h"
#include "platform/files/whole_file.h"
#include "platform/profile/profile_cache.h"
#include "tools/systemd/units_plan.h"
#include "tools/tool_main.h"

namespace fs = std::filesystem;

namespace velmori {
namespace {

// Source named in each Failure thrown here and lead of the first RunTool's messages.
constexpr char kSource[] = "velmori-units";
// What systemd reads: anyone may, only root writes.
constexpr mode_t kDropInMode = 0644;
constexpr mode_t kDropInFolderMode = 0755;

// `path` (absolute) beneath the tree `tree`.
fs::path Beneath(const fs::path& tree, const fs::path& path) {
  // An empty tree or "/" gives `path` unchanged; otherwise the leading '/' is dropped so operator/
  // appends instead of replacing: tree "/tmp/t" and "/srv/plant" give "/tmp/t/srv/plant".
  return tree.empty() || tree == "/" ? path : tree / path.relative_path();
}

// Joins with single spaces and no quoting, only for messages: {"systemctl", "daemon-reload"} reads
// "systemctl daemon-reload".
std::string CommandText(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& a : argv) text += (text.empty() ? "" : " ") + a;
  return text;
}

// Reads the installation through its one open folder.
InstallationLook Look(const fs::path& here, const UnitsRequest& request,
                      const UnitsSystem& system) {
  // Owner and group come from the stat of the folder actually opened, not from a later lookup of
  // the path, so a folder renamed after opening does not change whose the units run as, as the
  // swap test checks.
  const CheckedFolder folder = OpenFolderOthersCannotMove(here, kSource, system.after_open);
  InstallationLook look;
  // The folder as the units see it, without the tree prefix that `here` carries.
  look.folder = request.folder.string();
  look.owner = folder.st.st_uid;
  look.group = folder.st.st_gid;
  // Only words messages; the read itself goes through folder.fd.
  const fs::path ini = here / "VELMORI.ini";
  if (const int e = ReadFileIn(folder.fd, "VELMORI.ini", kMaxProfileBytes, &look.ini); e != 0) {
    if (e == ENOENT) {
      throw Failure(err::kFileNotFound, kSource,
                    ini.string() + " is missing: make the installation with mkinstall first");
    }
    // These two codes are reported as a non-regular file, as when VELMORI.ini is a symbolic link
    // that is not followed.
    if (e == ELOOP || e == EINVAL) {
      throw Failure(err::kPathFileAccess, kSource,
                    ini.string() + " is no regular file (a symbolic link is not followed)");
    }
    throw FileFailure(kSource, "cannot read", ini.string(), e);
  }
  // Read through the same descriptor; the full path is passed only for messages.
  look.raw_link = ReadLinkIn(folder.fd, "LX_RawData", (here / "LX_RawData").string(), kSource);
  return look;
}

// Writes each DropIn of the plan into <unit>.d beneath `etc`, making missing folders and syncing
// each one MakeFolders reports made. The first failure throws and leaves files written before it
// in place.
void WriteDropIns(const fs::path& etc, const UnitsPlan& plan) {
  for (const DropIn& d : DropIns(plan)) {
    // Unit "velmori-hourly@srv-plant.timer" gives
    // etc/velmori-hourly@srv-plant.timer.d/<kDropInName>.
    const fs::path folder = etc / (d.unit + ".d");
    const fs::path file = folder / kDropInName;
    std::vector<fs::path> made;
    if (const int e = MakeFolders(folder, kDropInFolderMode, &made); e != 0) {
      throw FileFailure(kSource, "cannot make", folder.string(), e);
    }
    for (const fs::path& m : made) SyncFolder(m);
    // Mode 0644 is passed explicitly; the first test checks it on the hourly service's file.
    if (const int e = WriteFileWhole(file, d.text, kDropInMode, WholeFile::Inherit::kNothing);
        e != 0) {
      throw FileFailure(kSource, "cannot write", file.string(), e);
    }
    std::printf("velmori-units: wrote %s\n", file.c_str());
  }
  // Only the hourly timer's drop-in is removed; the hourly service's drop-in is still among
  // DropIns, so an hour's aggregation can be started by hand.
  if (!plan.hourly_minute) {
    // A drop-in of an earlier run would keep its minute for a timer that
    // someone enables by hand.
    const fs::path old = etc / (UnitName("hourly", plan.instance, "timer") + ".d") / kDropInName;
    // ENOENT means no earlier drop-in and is not an error; any other errno throws.
    if (::unlink(old.c_str()) == 0) {
      SyncFolder(old);
      std::printf("velmori-units: removed %s\n", old.c_str());
    } else if (errno != ENOENT) {
      throw FileFailure(kSource, "cannot remove", old.string(), errno);
    }
  }
}

// `path` lexically normal and without a trailing '/'.
fs::path Normal(const fs::path& path) {
  // lexically_normal drops "." and ".." but keeps a trailing '/', which the loop strips:
  // "/mnt/sys/" gives "/mnt/sys", while "/" stays "/" because a single character is kept.
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

// Takes at most one --root with a non-empty DIR and exactly one operand not starting with '-'. Any
// repeat, unknown option or missing value makes the whole line wrong.
std::optional<UnitsRequest> ParseUnitsArgs(const std::vector<std::string>& args,
                                           const fs::path& cwd) {
  UnitsRequest request;
  bool rooted = false;
  std::string folder;
  for (size_t i = 0; i < args.size(); ++i) {
    // A second --root, or --root as the last word without DIR, falls through to the last branch
    // and is refused.
    if (args[i] == "--root" && i + 1 < args.size() && !rooted && !args[i + 1].empty()) {
      rooted = true;
      request.root = args[++i];
    } else if (!args[i].empty() && args[i][0] != '-' && folder.empty()) {
      folder = args[i];
    } else {
      return std::nullopt;
    }
  }
  if (folder.empty()) return std::nullopt;
  fs::path p(folder);
  if (!p.is_absolute()) {
    if (rooted) return std::nullopt;  // FOLDER as seen from DIR
    p = cwd / p;
  }
  // DIR may be relative to cwd: "--root /mnt/sys/" becomes "/mnt/sys".
  if (rooted) request.root = Normal(cwd / request.root);
  // Root "/" is stored as empty, so it runs as this system, with daemon-reload and --now.
  if (request.root == "/") request.root.clear();
  // Relative "plant" with cwd "/home/admin" gives "/home/admin/plant"; "/srv/plant/" gives
  // "/srv/plant".
  request.folder = Normal(p);
  return request;
}

// Returns 0 once drop-ins are written and the timers are enabled, or listed when systemd is not
// running. Returns kUnitsRefused for a refused folder with nothing written, a failed write, or a
// failed systemctl, which leaves the drop-ins written.
int PutOnSchedule(const UnitsRequest& request, const UnitsSystem& system) {
  const bool rooted = !request.root.empty();
  // Tests point system.tree at a temporary folder.
  const fs::path tree = rooted ? request.root : system.tree;
  const fs::path here = Beneath(tree, request.folder);
  std::optional<UnitsPlan> plan;
  std::string fault;
  // The lambda returns 0 even when PlanUnits refuses: a refusal shows as an empty plan with
  // `fault` set, while a Failure thrown by Look gives a nonzero `looked` that RunTool has already
  // printed.
  const int looked = RunTool(
      kSource,
      [&] {
        plan = PlanUnits(Look(here, request, system), &fault);
        return 0;
      },
      FailureWording::kDescriptionNumber);
  if (looked != 0 || !plan) {
    // Only a planning refusal still needs its reason printed here.
    if (!plan && looked == 0) std::fprintf(stderr, "velmori-units: %s\n", fault.c_str());
    std::fprintf(stderr, "velmori-units: nothing was changed\n");
    return kUnitsRefused;
  }

  const fs::path etc = Beneath(tree, "/etc/systemd/system");
  if (RunTool("velmori-units", [&] {
        WriteDropIns(etc, *plan);
        return 0;
      }) != 0) {
    return kUnitsRefused;
  }

  const std::string hourly = UnitName("hourly", plan->instance, "timer");
  std::vector<std::string> timers;
  // The order of kTimerUnits sets the order of the enable command. The hourly timer is left out
  // when there is no hourly minute.
  for (const char* name : kTimerUnits) {
    if (name == std::string_view("hourly") && !plan->hourly_minute) continue;
    timers.push_back(UnitName(name, plan->instance, "timer"));
  }
  std::vector<std::vector<std::string>> commands;
  const std::string root_option = "--root=" + request.root.string();
  if (rooted) {
    // Offline enabling beneath the root: no daemon-reload and no --now, so nothing is started.
    commands.push_back({"systemctl", root_option, "enable"});
    if (!plan->hourly_minute) commands.push_back({"systemctl", root_option, "disable", hourly});
  } else {
    commands.push_back({"systemctl", "daemon-reload"});
    commands.push_back({"systemctl", "enable", "--now"});
    if (!plan->hourly_minute) commands.push_back({"systemctl", "disable", "--now", hourly});
  }
  // Timers go onto the enable command: index 0 when rooted, index 1 after daemon-reload otherwise.
  // Unrooted with Minute 99 gives daemon-reload, then enable --now of three timers, then disable
  // --now of the hourly timer.
  for (std::string& t : timers) commands[rooted ? 0 : 1].push_back(t);

  // Rooted runs always call systemctl; unrooted runs without systemd only print the commands and
  // still return 0.
  if (!rooted && !system.systemd_running) {
    std::printf(
        "velmori-units: systemd is not running here (no /run/systemd/system): the drop-ins are "
        "written, nothing was enabled. Once systemd runs:\n");
    for (const auto& c : commands) std::printf("  %s\n", CommandText(c).c_str());
  } else {
    for (const auto& c : commands) {
      const int status = system.run(c);
      // Saved at once so a negative status can be reported with the errno left by run.
      const int e = errno;
      if (status != 0) {
        std::fprintf(stderr,
                     "velmori-units: \"%s\" failed (%s %d); the drop-ins above are written: "
                     "run velmori-units again once what systemctl said is mended\n",
                     CommandText(c).c_str(), status < 0 ? "error" : "status",
                     status < 0 ? e : status);
        // Stops at the first failed command; later commands are not run.
        return kUnitsRefused;
      }
    }
  }

  const std::string& instance = plan->instance;
  // The print hour is shown at minute 10: Hour 6 reads "autoprint at 06:10".
  std::printf(
      "velmori-units: the schedule of %s runs as user %u, group %u: autoprint at %02d:10 "
      "([Teiji] Hour)",
      plan->folder.c_str(), static_cast<unsigned>(plan->owner), static_cast<unsigned>(plan->group),
      plan->print_hour);
  if (plan->hourly_minute) {
    std::printf(", 集計 at minute %02d of every hour ([Nippou] Minute)\n", *plan->hourly_minute);
  } else {
    std::printf(
        ".\n[Nippou] Minute is \"99\": the hourly aggregation is off the schedule and %s is "
        "disabled; run an hour's 集計 with\n  systemctl start %s\n",
        hourly.c_str(), UnitName("hourly", instance, "service").c_str());
  }
  std::printf(
      "See it with\n  systemctl list-timers 'velmori-*@%s.timer'\n"
      "Keep the collection engine running with one of\n"
      "  systemctl enable --now %s\n  systemctl enable --now %s\n"
      "Run velmori-units again after the folder's owner, [Nippou] Minute, [Teiji] Hour or a "
      "folder the programs write changed.\n",
      instance.c_str(), UnitName("engine", instance, "service").c_str(),
      UnitName("enginewatch", instance, "service").c_str());
  return 0;
}

}  // namespace velmori
