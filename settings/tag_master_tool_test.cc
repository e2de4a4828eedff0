/*
 * Checks both ways of reaching the tag-master tool, using a temporary install directory. A
 * registered window with the tool's class and caption must receive a front request, and nothing
 * may be started or told. Without such a window, a missing program is told and logged, and an
 * installed one is started silently.
 */
#include "settings/tag_master_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/ipc/window_registry.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"
#include "testsupport/wait.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

class TagMasterToolTest : public ::testing::Test {
 protected:
  // A stand-in tool that leaves a mark when it starts.
  void InstallTool() {
    // The script writes its mark next to itself, so Started can tell that the program really ran
    // from the install directory.
    install_.Write("Pointseed", "#!/bin/sh\ntouch \"$(dirname \"$0\")/tool-started\"\n");
    chmod(install_.Path("Pointseed").c_str(), 0755);
  }
  bool Started() const { return fs::exists(install_.Path("tool-started")); }

  test::TempInstall install_;
  ScriptedMessages seam_;
};

TEST_F(TagMasterToolTest, ARunningToolComesToTheFront) {
  InstallTool();
  bool fronted = false;
  auto tool =
      WindowHold::Hold("ThunderRT6FormDC", "タグマスター情報展開画面", [&] { fronted = true; });
  EXPECT_EQ(OpenTagMasterTool(seam_), TagToolOutcome::kToFront);
  // The front request arrives asynchronously, so the held window is polled until it reports one.
  EXPECT_TRUE(test::WaitUntil([&] { return tool->PollRequests(); }));
  EXPECT_TRUE(fronted);
  EXPECT_FALSE(Started());
  EXPECT_TRUE(seam_.asked().empty());
}

TEST_F(TagMasterToolTest, OtherwiseItIsStartedOrTheFailureTold) {
  // Nothing is installed yet, so starting fails: the notice names the program's path, and the
  // first file in LXLOG must mention the program.
  EXPECT_EQ(OpenTagMasterTool(seam_), TagToolOutcome::kNotStarted);
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{"Pointseedを起動できません " +
                                                    install_.Path("Pointseed").string()});
  EXPECT_NE(install_
                .Read("LXLOG/" +
                      fs::directory_iterator(install_.Path("LXLOG"))->path().filename().string())
                .find("Pointseed"),
            std::string::npos);

  InstallTool();
  // Clears the notice from the failed start, so the check below sees only what the successful
  // start tells.
  seam_.Clear();
  EXPECT_EQ(OpenTagMasterTool(seam_), TagToolOutcome::kStarted);
  EXPECT_TRUE(test::WaitUntil([&] { return Started(); }));
  EXPECT_TRUE(seam_.asked().empty());
}

}  // namespace
}  // namespace velmori
