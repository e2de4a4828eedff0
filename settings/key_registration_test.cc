/*
 * Exercises RegisterKeys against a fake file and scripted messages. BatchFile records each
 * WriteAll call as one batch of "section/key=value" texts and fails the test on any single-key
 * Write, so it proves the rows reach the file in one write. ScriptedMessages supplies the Yes/No
 * answers and records what was asked and noticed. steps_ logs when the dialog's checks and `then`
 * run, which shows their order against the write. The tests cover the full order, each refusal
 * stopping what follows, and the two ways a failed write is told.
 */
#include "settings/key_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

// Both rows write this one field, so each row's written text is the same value.
struct Sample {
  std::string text;
};

constexpr ConfigKey kFirst{"S", "First", "", "", "a text", "test", "test"};
constexpr ConfigKey kSecond{"S", "Second", "", "", "a text", "test", "test"};

const KeyRow<Sample> kRows[] = {
    {.config = &kFirst, .label = "最初", .field = &Sample::text, .shown = Shown::kText},
    {.config = &kSecond, .label = "次", .field = &Sample::text, .shown = Shown::kText},
};

// Sees what reaches the file: each registration's writes as one batch.
class BatchFile : public ConfigFile {
 public:
  std::string Read(std::string_view, std::string_view) override { return ""; }
  bool Write(std::string_view, std::string_view, std::string_view) override {
    ADD_FAILURE() << "a key written on its own";
    return false;
  }
  // `fails` throws before anything is recorded; `refuses` still records the batch but reports
  // every key as not written.
  std::vector<bool> WriteAll(const std::vector<ConfigWrite>& writes) override {
    if (fails) throw Failure(61, "WriteAll", "No space left on device");
    std::vector<std::string> batch;
    for (const ConfigWrite& w : writes) batch.push_back(w.section + "/" + w.key + "=" + w.value);
    batches.push_back(batch);
    return std::vector<bool>(writes.size(), !refuses);
  }

  std::vector<std::vector<std::string>> batches;
  bool fails = false;
  bool refuses = false;
};

class KeyRegistrationTest : public ::testing::Test {
 protected:
  bool Register(const KeyRegistration<Sample>& registration) {
    return RegisterKeys(registration, sample_, file_, seam_);
  }

  Sample sample_{"v"};
  BatchFile file_;
  ScriptedMessages seam_;
  // Records calls of the dialog's callbacks in the order they happen.
  std::vector<std::string> steps_;
};

TEST_F(KeyRegistrationTest, ChecksThenAsksThenWritesEveryRowInOneWrite) {
  const KeyRegistration<Sample> registration{
      .rows = kRows,
      .checks =
          [&] {
            // Logged first, so the expected steps show the checks ran before the write.
            steps_.push_back("checks");
            return true;
          },
      .then = [&] { steps_.push_back("then " + std::to_string(file_.batches.size())); },
  };
  seam_.Answer(MsgResult::kYes);
  EXPECT_TRUE(Register(registration));
  EXPECT_EQ(steps_, (std::vector<std::string>{"checks", "then 1"}));
  EXPECT_EQ(file_.batches, (std::vector<std::vector<std::string>>{{"S/First=v", "S/Second=v"}}));
  ASSERT_EQ(seam_.asked().size(), 1u);
  EXPECT_EQ(seam_.asked()[0].text, kAskRegister);
  EXPECT_EQ(seam_.asked()[0].title, "確認");
}

TEST_F(KeyRegistrationTest, EachRefusalStopsBeforeWhatFollows) {
  // The dialog's own check refuses: no row is checked, nothing asked.
  sample_.text = "a\nb";
  // The text would break the row check, so a false with nothing asked shows the rows were never
  // checked.
  EXPECT_FALSE(Register({.rows = kRows, .checks = [] { return false; }}));
  EXPECT_TRUE(seam_.asked().empty());

  // A row refuses: its notice, no question.
  EXPECT_FALSE(Register({.rows = kRows, .checks = [] { return true; }}));
  // Both rows hold the line break, but only the first row's notice, by its label, is shown.
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"最初に改行は使えません。"}));

  // No to the question: nothing written, nothing after.
  seam_.Clear();
  // Restored so the rows pass and the question is reached.
  sample_.text = "v";
  seam_.Answer(MsgResult::kNo);
  EXPECT_FALSE(Register({.rows = kRows, .question = "登録します よろしいですか？", .then = [&] {
                           steps_.push_back("then");
                         }}));
  // The question is the only text shown: No stops before the write and before `then`.
  EXPECT_EQ(seam_.texts(), (std::vector<std::string>{"登録します よろしいですか？"}));
  EXPECT_TRUE(file_.batches.empty());
  EXPECT_TRUE(steps_.empty());
}

TEST_F(KeyRegistrationTest, AFailedWriteIsTold) {
  // Refused keys: named in one notice; the registration is done.
  file_.refuses = true;
  seam_.Answer(MsgResult::kYes);
  EXPECT_TRUE(Register({.rows = kRows}));
  // The registration still answers true; the notice lists each refused key as "[S] Key" on its own
  // line.
  EXPECT_EQ(seam_.texts().back(), "設定ファイルに書き込めませんでした。\n[S] First\n[S] Second");

  // A failing write with a text of the dialog's: its notice, false, and
  // nothing after the write.
  seam_.Clear();
  file_.fails = true;
  seam_.Answer(MsgResult::kYes);
  EXPECT_FALSE(Register({.rows = kRows,
                         .then = [&] { steps_.push_back("then"); },
                         .failed_text = "設定内容に問題があります。 ｴﾗｰ番号 "}));
  // The dialog's text is followed by the failure's number and message; `then` never ran because
  // the write threw first.
  EXPECT_EQ(seam_.texts().back(), "設定内容に問題があります。 ｴﾗｰ番号  61:No space left on device");
  EXPECT_TRUE(steps_.empty());

  // Without one the failure goes to the caller.
  seam_.Answer(MsgResult::kYes);
  // No failed_text, so the Failure thrown by WriteAll leaves RegisterKeys uncaught.
  EXPECT_THROW(Register({.rows = kRows}), Failure);
}

}  // namespace
}  // namespace velmori
