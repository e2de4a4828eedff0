/*
 * Tests velmori-units end to end on a temporary system tree. The Plant fixture makes /srv/plant
 * with an ini of Hour 6 and Minute 07, points UnitsSystem at the tree, and records each systemctl
 * line instead of running it. The tests check the drop-ins written beneath etc/systemd/system,
 * their mode, and the commands run or printed. They check that each refusal leaves no etc folder
 * and runs no command, and they swap folders mid-run through the after_open hook. Ownership is
 * changed only when running as root; otherwise the folders stay the test account's own.
 */
#include "tools/systemd/units_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/temp_folder.h"

namespace fs = std::filesystem;

namespace velmori {
namespace {

// Accounts of the fixture's folders when the tests run as root; a plain
// account owns its own.
constexpr uid_t kPlant = 4321;
// Owner of the swapped-in folder and of /srv in the refusal test; differs from kPlant so a wrong
// owner would show in User=.
constexpr uid_t kOther = 4322;

// Only root can hand files to other uids; tests adapt or skip on this.
bool AsRoot() { return ::geteuid() == 0; }

void Own(const fs::path& path, uid_t uid) {
  if (AsRoot()) {
    // Sets user and group to the same number; lchown changes a link itself, not its target.
    ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
  }
}

std::string Ini(const std::string& minute, const std::string& hour) {
  // CRLF line ends; Ini("07", "6") gives an hourly timer at minute 07 and autoprint at 06:10.
  return "[Teiji]\r\nHour=" + hour + "\r\n[Nippou]\r\nMinute=" + minute + "\r\n";
}

// An installation /srv/plant in a system tree of its own.
struct Plant {
  Plant() {
    MakeInstallation("srv/plant", Ini("07", "6"));
    system_.tree = tree_.folder();
    system_.systemd_running = true;
    // Records each command as one space-joined line and reports success, so systemctl never runs.
    system_.run = [this](const std::vector<std::string>& argv) {
      std::string line;
      for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
      commands_.push_back(line);
      return 0;
    };
  }

  void MakeInstallation(const std::string& where, const std::string& ini) {
    const fs::path folder = tree_.Path(where);
    tree_.Write(where + "/VELMORI.ini", ini);
    // 0710 and 0755 keep the default installation out of the refusal cases, which loosen these
    // modes.
    fs::permissions(folder, fs::perms(0710));
    fs::permissions(folder.parent_path(), fs::perms(0755));
    Own(folder, kPlant);
  }

  int Run(const std::string& folder = "/srv/plant") {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Only folder is set: root stays empty, so the run is unrooted and reads beneath system_.tree.
    const int status = PutOnSchedule({.folder = folder}, system_);
    out_ = ::testing::internal::GetCapturedStdout();
    err_ = ::testing::internal::GetCapturedStderr();
    return status;
  }

  std::string DropIn(const std::string& unit) const {
    // A missing drop-in reads as "", which the tests compare against.
    return tree_.Read("etc/systemd/system/" + unit + ".d/velmori-units.conf");
  }

  // The uid User= should name: kPlant when root changed the owner, else the test account.
  uid_t PlantUid() const { return AsRoot() ? kPlant : ::geteuid(); }

  test::TempFolder tree_{"velmori-units"};
  UnitsSystem system_;
  std::vector<std::string> commands_;
  std::string out_, err_;
};

TEST(UnitsRun, WritesTheDropInsAndHasSystemdStartTheTimers) {
  Plant p;
  ASSERT_EQ(p.Run(), 0) << p.err_;
  const std::string user = "User=" + std::to_string(p.PlantUid()) + "\n";
  EXPECT_NE(p.DropIn("velmori-engine@srv-plant.service").find(user), std::string::npos);
  EXPECT_NE(p.DropIn("velmori-hourly@srv-plant.timer").find("OnCalendar=*:07"), std::string::npos);
  EXPECT_NE(p.DropIn("velmori-autoprint@srv-plant.timer").find("OnCalendar=*-*-* 06:10"),
            std::string::npos);
  struct stat st;
  ASSERT_EQ(
      ::stat(
          p.tree_.Path("etc/systemd/system/velmori-hourly@srv-plant.service.d/velmori-units.conf")
              .c_str(),
          &st),
      0);
  // Masks off the file-type bits, leaving permissions.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  // daemon-reload first, then one enable --now of all four timers in kTimerUnits order.
  EXPECT_EQ(p.commands_, (std::vector<std::string>{
                             "systemctl daemon-reload",
                             "systemctl enable --now velmori-fivecount@srv-plant.timer "
                             "velmori-hourly@srv-plant.timer velmori-snapcount@srv-plant.timer "
                             "velmori-autoprint@srv-plant.timer"}));
}

TEST(UnitsRun, WithoutSystemdWritesAndSaysWhatToRunOnceItRuns) {
  Plant p;
  p.system_.systemd_running = false;
  ASSERT_EQ(p.Run(), 0) << p.err_;
  EXPECT_TRUE(p.commands_.empty());
  EXPECT_NE(p.DropIn("velmori-snapcount@srv-plant.service"), "");
  EXPECT_NE(p.out_.find("systemd is not running"), std::string::npos) << p.out_;
  // The printed list is indented by two spaces and begins with daemon-reload.
  EXPECT_NE(p.out_.find("  systemctl daemon-reload\n  systemctl enable --now "
                        "velmori-fivecount@srv-plant.timer"),
            std::string::npos)
      << p.out_;
}

TEST(UnitsRun, ARootedTreeIsEnabledBeneathItsRoot) {
  Plant p;
  ::testing::internal::CaptureStdout();
  // tree is "/nowhere", so anything read from it instead of the root would fail; systemd_running
  // stays false, yet a rooted run still calls systemctl.
  const int status = PutOnSchedule({.root = p.tree_.folder(), .folder = "/srv/plant"},
                                   {.tree = "/nowhere", .run = p.system_.run});
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0);
  ASSERT_EQ(p.commands_.size(), 1u);
  // One command only: enable beneath the root, with no daemon-reload.
  EXPECT_EQ(p.commands_[0].find("systemctl --root=" + p.tree_.folder().string() + " enable "), 0u);
  EXPECT_NE(p.DropIn("velmori-fivecount@srv-plant.service"), "");
}

TEST(UnitsRun, MinuteNinetyNineTakesTheHourlyTimerOffTheSchedule) {
  Plant p;
  ASSERT_EQ(p.Run(), 0) << p.err_;
  ASSERT_NE(p.DropIn("velmori-hourly@srv-plant.timer"), "");
  // Rewriting the ini between two runs checks that the earlier hourly timer drop-in is removed.
  p.tree_.Write("srv/plant/VELMORI.ini", Ini("99", "6"));
  p.commands_.clear();
  ASSERT_EQ(p.Run(), 0) << p.err_;
  EXPECT_EQ(p.DropIn("velmori-hourly@srv-plant.timer"), "");
  EXPECT_NE(p.DropIn("velmori-hourly@srv-plant.service"), "");  // 集計 may run by hand
  // The hourly timer is disabled after the other three are enabled.
  EXPECT_EQ(p.commands_, (std::vector<std::string>{
                             "systemctl daemon-reload",
                             "systemctl enable --now velmori-fivecount@srv-plant.timer "
                             "velmori-snapcount@srv-plant.timer velmori-autoprint@srv-plant.timer",
                             "systemctl disable --now velmori-hourly@srv-plant.timer"}));
  EXPECT_NE(p.out_.find("the hourly aggregation is off the schedule"), std::string::npos) << p.out_;
}

TEST(UnitsRun, RefusesWhatAnotherAccountCouldUseAndWritesNothing) {
  const struct {
    const char* name;
    std::function<void(Plant&)> arrange;
    std::string folder;
    const char* why;
  } cases[] = {
      {"a raw link whose target adds lines",
       [](Plant& t) {
         // A quote and newlines in the link target; the expected message shows them escaped as
         // \x22 and \x0a.
         fs::create_symlink("/srv/raw\"\nUser=root\nExecStartPre=+/bin/sh -c id",
                            t.tree_.Path("srv/plant/LX_RawData"));
       },
       "/srv/plant", "the target of LX_RawData \"/srv/raw\\x22\\x0aUser=root"},
      {"a folder whose name adds lines",
       [](Plant& t) { t.MakeInstallation("srv/x\nUser=root", Ini("07", "6")); },
       "/srv/x\nUser=root", "the folder \"/srv/x\\x0aUser=root\" holds a control character"},
      {"a folder named through a link",
       [](Plant& t) { fs::create_directory_symlink("plant", t.tree_.Path("srv/link")); },
       "/srv/link", "/srv/link is a symbolic link, which is not followed"},
      {"a folder in a folder others may write",
       [](Plant& t) { fs::permissions(t.tree_.Path("srv"), fs::perms(0777)); }, "/srv/plant",
       "/srv may be changed by another account"},
      {"a folder others may write",
       [](Plant& t) { fs::permissions(t.tree_.Path("srv/plant"), fs::perms(0770)); }, "/srv/plant",
       "/srv/plant may be written by other accounts than its owner"},
      {"a configuration file that is a link",
       [](Plant& t) {
         t.tree_.Write("elsewhere.ini", Ini("07", "6"));
         fs::remove(t.tree_.Path("srv/plant/VELMORI.ini"));
         fs::create_symlink(t.tree_.Path("elsewhere.ini"), t.tree_.Path("srv/plant/VELMORI.ini"));
       },
       "/srv/plant", "VELMORI.ini is no regular file"},
      {"a CSV folder that adds lines",
       [](Plant& t) {
         t.tree_.Write("srv/plant/VELMORI.ini", Ini("07", "6") + "[File]\r\nDir=/a\"\r\n");
       },
       "/srv/plant", "[File] Dir \"/a\\x22\" holds a quote"},
  };
  // A fresh Plant per case, so no case sees another's changes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Plant p;
    c.arrange(p);
    EXPECT_EQ(p.Run(c.folder), kUnitsRefused);
    EXPECT_NE(p.err_.find(c.why), std::string::npos) << p.err_;
    EXPECT_NE(p.err_.find("nothing was changed"), std::string::npos) << p.err_;
    // Refusal comes before anything beneath etc is made.
    EXPECT_FALSE(fs::exists(p.tree_.Path("etc"))) << "something was written";
    EXPECT_TRUE(p.commands_.empty());
  }
}

TEST(UnitsRun, RefusesFoldersOfRootAndFoldersBeneathAnotherAccount) {
  Plant p;
  if (!AsRoot()) GTEST_SKIP() << "only root makes folders of other accounts";
  // /srv owned by kOther: another account could change the path above the installation.
  Own(p.tree_.Path("srv"), kOther);
  EXPECT_EQ(p.Run(), kUnitsRefused);
  EXPECT_NE(p.err_.find("/srv may be changed by another account (owner user 4322"),
            std::string::npos)
      << p.err_;
  // With both owned by root, /srv passes, but the installation itself is refused for belonging to
  // root.
  Own(p.tree_.Path("srv"), 0);
  Own(p.tree_.Path("srv/plant"), 0);
  EXPECT_EQ(p.Run(), kUnitsRefused);
  EXPECT_NE(p.err_.find("belongs to root"), std::string::npos) << p.err_;
  EXPECT_FALSE(fs::exists(p.tree_.Path("etc")));
}

// Another account swaps the folder for another between the steps: what
// is written comes from the folder opened, whose owner it names, or
// nothing is written at all.
TEST(UnitsRun, ASwappedFolderIsReadThroughTheOneOpenFolderOrRefused) {
  Plant p;
  p.MakeInstallation("srv/other", Ini("33", "6"));
  Own(p.tree_.Path("srv/other"), kOther);
  const fs::path plant = p.tree_.Path("srv/plant");
  const auto swap = [&] {
    fs::rename(plant, p.tree_.Path("srv/was-plant"));
    fs::rename(p.tree_.Path("srv/other"), plant);
  };
  // Swapped once the installation folder itself is open: the drop-ins must still show minute 07
  // and the plant's owner.
  p.system_.after_open = [&](const fs::path& opened) {
    if (opened == plant) swap();
  };
  ASSERT_EQ(p.Run(), 0) << p.err_;
  EXPECT_NE(p.DropIn("velmori-hourly@srv-plant.timer").find("OnCalendar=*:07"), std::string::npos);
  EXPECT_NE(p.DropIn("velmori-engine@srv-plant.service")
                .find("User=" + std::to_string(p.PlantUid()) + "\n"),
            std::string::npos);

  // Swapped for a link once the folder above was opened: not followed.
  fs::remove_all(p.tree_.Path("etc"));
  // Restores the layout: plant back in place, other back at srv/other.
  fs::rename(plant, p.tree_.Path("srv/other"));
  fs::rename(p.tree_.Path("srv/was-plant"), plant);
  p.commands_.clear();
  // Swapped after /srv is opened but before plant: plant becomes a link to other, which the next
  // open refuses to follow.
  p.system_.after_open = [&](const fs::path& opened) {
    if (opened == p.tree_.Path("srv")) {
      fs::rename(plant, p.tree_.Path("srv/was-plant"));
      fs::create_directory_symlink("other", plant);
    }
  };
  EXPECT_EQ(p.Run(), kUnitsRefused);
  EXPECT_NE(p.err_.find("is a symbolic link"), std::string::npos) << p.err_;
  EXPECT_FALSE(fs::exists(p.tree_.Path("etc")));
}

TEST(ParseUnitsArgs, TakesTheCommandLine) {
  // A trailing slash is dropped, a relative folder is joined to cwd, and "--root /" means this
  // system. A relative FOLDER with --root, no FOLDER, --root without FOLDER, an unknown option and
  // two folders are all refused.
  const fs::path cwd = "/home/admin";
  const struct {
    std::vector<std::string> args;
    std::optional<std::pair<std::string, std::string>> root_and_folder;
  } cases[] = {
      {{"/srv/plant/"}, std::pair{"", "/srv/plant"}},
      {{"plant"}, std::pair{"", "/home/admin/plant"}},
      {{"--root", "/", "/srv/plant"}, std::pair{"", "/srv/plant"}},
      {{"--root", "/mnt/sys/", "/srv/plant"}, std::pair{"/mnt/sys", "/srv/plant"}},
      {{"--root", "/mnt/sys", "plant"}, std::nullopt},  // FOLDER as seen from DIR
      {{}, std::nullopt},
      {{"--root", "/mnt"}, std::nullopt},
      {{"-x", "/srv/plant"}, std::nullopt},
      {{"/srv/a", "/srv/b"}, std::nullopt},
  };
  for (const auto& [args, want] : cases) {
    const std::optional<UnitsRequest> got = ParseUnitsArgs(args, cwd);
    ASSERT_EQ(got.has_value(), want.has_value()) << ::testing::PrintToString(args);
    if (!got) continue;
    EXPECT_EQ(got->root.string(), want->first);
    EXPECT_EQ(got->folder.string(), want->second);
  }
}

}  // namespace
}  // namespace velmori
