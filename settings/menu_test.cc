/*
 * Tests the button table, the master database check and the way out to the viewer. Each test uses
 * a temporary installation and a scripted message seam that records every notice. The leave tests
 * hold a fake viewer window, or install a shell script that leaves a mark file when it starts.
 */
#include "settings/menu.h"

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

TEST(MenuButtonsTest, DatabaseCheckAndClientMode) {
  const struct {
    MenuButton button;
    bool needs_master;
    bool enabled_on_client;
  } cases[] = {
      {MenuButton::kInitialSettings, false, true}, {MenuButton::kHeadings, true, true},
      {MenuButton::kTagMaster, true, true},        {MenuButton::kPageLayout, true, true},
      {MenuButton::kMaintenance, false, true},     {MenuButton::kCollection, false, false},
      {MenuButton::kEngineerTools, false, true},   {MenuButton::kQuit, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.button));
    EXPECT_EQ(NeedsMasterDatabase(c.button), c.needs_master);
    // Outside client mode every button is enabled, so only the client column varies between cases.
    EXPECT_TRUE(MenuButtonEnabled(c.button, /*client_mode=*/false));
    EXPECT_EQ(MenuButtonEnabled(c.button, /*client_mode=*/true), c.enabled_on_client);
  }
}

TEST(CheckMasterDatabaseTest, LooksForTheFileOnly) {
  test::TempInstall install;
  SettingsSession session;
  // An empty database argument leaves MasterDbPath at a file beneath the installation folder,
  // which the fresh installation lacks.
  session.SetPaths(FormSettingsPaths("", install.folder()));

  ScriptedMessages seam;
  EXPECT_FALSE(CheckMasterDatabase(session, seam));
  ASSERT_EQ(seam.asked().size(), 1u);
  EXPECT_EQ(seam.asked()[0].text, "データベースが存在しません 保守メニューにて作成して下さい");
  EXPECT_EQ(seam.asked()[0].title, "確認");
  EXPECT_EQ(seam.asked()[0].buttons, MsgButtons::kOk);

  // A folder of that name is no database file either.
  fs::create_directories(session.MasterDbPath.name());
  // Cleared so that the count checks only the notice of this call.
  seam.Clear();
  EXPECT_FALSE(CheckMasterDatabase(session, seam));
  EXPECT_EQ(seam.asked().size(), 1u);
  fs::remove(session.MasterDbPath.name());

  // Any file will do: the check does not open it.
  install.Write("LX_DataBase/Velmori.mdb", "not a database");
  seam.Clear();
  EXPECT_TRUE(CheckMasterDatabase(session, seam));
  EXPECT_TRUE(seam.asked().empty());

  // A server's URI is no file to look for, and the check tries no
  // connection: here nothing listens on the port.
  session.SetPaths(FormSettingsPaths("postgresql://velmori@127.0.0.1:1/velmori", install.folder()));
  EXPECT_TRUE(CheckMasterDatabase(session, seam));
  EXPECT_TRUE(seam.asked().empty());
}

class LeaveSettingsTest : public ::testing::Test {
 protected:
  // A stand-in viewer that leaves a mark when it starts.
  void InstallViewer() {
    install_.Write("Ledrix", "#!/bin/sh\necho started > \"$(dirname \"$0\")/viewer-started\"\n");
    // Made executable so that it can be started; the script writes viewer-started beside itself.
    chmod(install_.Path("Ledrix").c_str(), 0755);
  }
  bool ViewerStarted() { return fs::exists(install_.Path("viewer-started")); }

  test::TempInstall install_;
  ScriptedMessages seam_;
};

TEST_F(LeaveSettingsTest, ViewerRunningComesToTheFront) {
  InstallViewer();
  bool asked_to_front = false;
  // The caption here is lowercase while the code looks for LX_PRO, yet the outcome must be
  // kViewerToFront, so the lookup ignores case.
  auto viewer = WindowHold::Hold("ThunderRT6FormDC", "lx_pro", [&] { asked_to_front = true; });

  EXPECT_EQ(LeaveSettings(seam_), LeaveOutcome::kViewerToFront);
  // The foreground request arrives later, so the held window is polled until it handles one.
  EXPECT_TRUE(test::WaitUntil([&] { return viewer->PollRequests(); }));
  EXPECT_TRUE(asked_to_front);
  EXPECT_TRUE(seam_.asked().empty());
  EXPECT_FALSE(ViewerStarted());  // no second viewer
}

TEST_F(LeaveSettingsTest, ViewerNotRunningIsStarted) {
  InstallViewer();
  EXPECT_EQ(LeaveSettings(seam_), LeaveOutcome::kViewerStarted);
  // Waited on because the viewer runs as its own process and writes its mark later.
  EXPECT_TRUE(test::WaitUntil([&] { return ViewerStarted(); }));
  EXPECT_TRUE(seam_.asked().empty());
}

TEST_F(LeaveSettingsTest, MissingViewerIsToldAndLogged) {
  // No InstallViewer here, so the program file is absent and starting it fails.
  EXPECT_EQ(LeaveSettings(seam_), LeaveOutcome::kViewerNotStarted);
  ASSERT_EQ(seam_.asked().size(), 1u);
  const std::string viewer = install_.Path("Ledrix").string();
  EXPECT_EQ(seam_.asked()[0].text, "Ledrixを起動できません " + viewer);
  EXPECT_EQ(seam_.asked()[0].title, "確認");
  EXPECT_EQ(seam_.asked()[0].buttons, MsgButtons::kOk);

  std::string log;
  // The log file's name is not fixed, so every file in LXLOG is read and joined before searching.
  for (const auto& entry : fs::directory_iterator(install_.Path("LXLOG"))) {
    log += install_.Read("LXLOG/" + entry.path().filename().string());
  }
  EXPECT_NE(log.find("Ledrix"), std::string::npos) << log;
  EXPECT_NE(log.find(viewer), std::string::npos) << log;
}

}  // namespace
}  // namespace velmori
