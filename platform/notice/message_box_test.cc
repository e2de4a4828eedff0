/*
 * Tests ShowMessageBox with a shell script written at the helper's path in a temporary
 * installation. The script records its arguments in a file named args and exits with a chosen
 * code. Show redirects descriptor 2 to a file around a single call and returns what was written,
 * so each case checks both the answer and whether the printed fallback appeared.
 */
#include "platform/notice/message_box.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

class MessageBoxTest : public ::testing::Test {
 protected:
  // A stand-in for the box helper: records its arguments and answers with
  // `exit_code` as if clicked.
  void WriteHelper(int exit_code) {
    const fs::path path = folder_ / "velmori-msgbox";
    std::ofstream(path) << "#!/bin/sh\n"
                           "for a in \"$@\"; do echo \"[$a]\"; done > \"$(dirname \"$0\")/args\"\n"
                           "exit "
                        << exit_code << "\n";
    // owner_all makes the script executable, which AskHelper's access check requires.
    fs::permissions(path, fs::perms::owner_all);
  }

  // Shows the box with standard error sent to a file, and returns what
  // reached standard error.
  std::string Show(MsgButtons buttons, MsgResult unattended, MsgResult* result) {
    const std::string path = (folder_ / "stderr").string();
    // Flushing before and after the swap keeps buffered stderr bytes from landing in the wrong
    // file.
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, 2);
    close(file);
    *result = ShowMessageBox("再集計する範囲が正しくありません", "確認", buttons,
                             MsgIcon::kQuestion, unattended);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string HelperArguments() {
    std::ifstream in(folder_ / "args");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test::TempInstall install_{"velmori-msgbox"};
  const fs::path folder_ = install_.folder();
};

constexpr char kOnStderr[] = "確認: 再集計する範囲が正しくありません\n";

TEST_F(MessageBoxTest, WithoutADisplayTheTextGoesToStderrAndTheRunGoesOn) {
  ScopedEnv display("DISPLAY", std::nullopt);
  // An empty WAYLAND_DISPLAY counts as unset, so the helper never runs and no args file appears.
  ScopedEnv wayland("WAYLAND_DISPLAY", std::string());
  WriteHelper(1);  // present, but there is nobody to see it
  MsgResult result;
  EXPECT_EQ(Show(MsgButtons::kOk, MsgResult::kOk, &result), kOnStderr);
  EXPECT_EQ(result, MsgResult::kOk);
  EXPECT_EQ(Show(MsgButtons::kYesNo, MsgResult::kNo, &result), kOnStderr);
  EXPECT_EQ(result, MsgResult::kNo);
  EXPECT_FALSE(fs::exists(folder_ / "args"));
}

TEST_F(MessageBoxTest, WithADisplayButNoHelperTheRunGoesOn) {
  // No helper is written here, so the access check fails and the fallback runs despite the
  // display.
  ScopedEnv display("DISPLAY", ":0");
  MsgResult result;
  EXPECT_EQ(Show(MsgButtons::kYesNo, MsgResult::kYes, &result), kOnStderr);
  EXPECT_EQ(result, MsgResult::kYes);
}

TEST_F(MessageBoxTest, HelperExitCodeIsTheAnswer) {
  ScopedEnv display("DISPLAY", std::nullopt);
  ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
  // With Yes/No, exit 0 means Yes and exit 1 means No. Exit 2, exit 134, and exit 1 from an OK box
  // are no answer: they give the unattended value and the printed line.
  struct Case {
    MsgButtons buttons;
    int exit_code;
    MsgResult unattended;
    MsgResult expected;
    bool answered;
  } cases[] = {
      {MsgButtons::kOk, 0, MsgResult::kOk, MsgResult::kOk, true},
      {MsgButtons::kYesNo, 0, MsgResult::kNo, MsgResult::kYes, true},
      {MsgButtons::kYesNo, 1, MsgResult::kYes, MsgResult::kNo, true},
      // No answer (the helper could not show the box): as without a display.
      {MsgButtons::kYesNo, 2, MsgResult::kNo, MsgResult::kNo, false},
      {MsgButtons::kYesNo, 134, MsgResult::kYes, MsgResult::kYes, false},
      {MsgButtons::kOk, 1, MsgResult::kOk, MsgResult::kOk, false},
  };
  for (const Case& c : cases) {
    WriteHelper(c.exit_code);
    MsgResult result;
    const std::string err = Show(c.buttons, c.unattended, &result);
    EXPECT_EQ(result, c.expected) << c.exit_code;
    EXPECT_EQ(err, c.answered ? "" : kOnStderr) << c.exit_code;
    // The helper receives the kind, icon name, title and text in that order, whether or not its
    // exit code counted as an answer.
    EXPECT_EQ(HelperArguments(),
              std::string(c.buttons == MsgButtons::kOk ? "[ok]\n" : "[yesno]\n") +
                  "[question]\n[確認]\n[再集計する範囲が正しくありません]\n");
  }
}

}  // namespace
}  // namespace velmori
