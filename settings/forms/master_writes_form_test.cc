// The registrations of 設定 that write the master database, pressed while
// an aggregation run holds its write lock: each waits with the window
// painted, under the wait cursor that comes after the question.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "settings/forms/heading_editor_form.h"
#include "settings/forms/layout_editor_form.h"
#include "settings/forms/print_pages_form.h"
#include "settings/forms/tag_editor_form.h"
#include "settings/print_pages.h"
#include "settings/tag_editor.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/qt/held_write.h"

namespace velmori {
namespace {

using test::Click;
using test::Control;
using test::WhileHeld;

// Runs the press that writes with the writer holding.
using Hold = std::function<void(const std::function<void()>& press)>;

struct Registration {
  const char* what;
  std::function<std::unique_ptr<QDialog>(SettingsSession&, MessageSeam&)> open;
  // Fills in what is to be stored, then presses through `hold`.
  std::function<void(QWidget* form, const Hold& hold)> press;
  const char* question;
  // The rows that show the write, and how many there are once it is done.
  const char* count_sql;
  int64_t written;
};

// Names the case in the test's name, not its bytes.
void PrintTo(const Registration& r, std::ostream* os) { *os << r.what; }

template <typename Form>
std::unique_ptr<QDialog> Opened(SettingsSession& session, MessageSeam& seam) {
  auto form = std::make_unique<Form>(DialogContext{.session = session, .seam = seam});
  if (!form->Load()) return nullptr;
  form->show();
  return form;
}

void SetText(QWidget* form, const char* name, const char* text) {
  Control<QLineEdit>(form, name)->setText(QString::fromUtf8(text));
}

const Registration kRegistrations[] = {
    {"HeadingRegister", Opened<HeadingEditorForm>,
     [](QWidget* form, const Hold& hold) {
       SetText(form, "txtKoumoku", "受電");
       hold([&] { Click(form, "cmdAdd"); });
     },
     kHeadingAskRegister, "SELECT count(*) AS n FROM 大項目情報 WHERE 名称 = '受電'", 1},
    {"TagAdd", Opened<TagEditorForm>,
     [](QWidget* form, const Hold& hold) {
       SetText(form, "txtTagName", "B");
       SetText(form, "txtMax", "100");
       SetText(form, "txtMin", "0");
       hold([&] { Click(form, "cmdAdd"); });
     },
     kAskAdd, "SELECT count(*) AS n FROM M_TAG WHERE TAG = 'B'", 1},
    {"TagOverwrite", Opened<TagEditorForm>,
     [](QWidget* form, const Hold& hold) {
       SetText(form, "txtComment", "受電電力");
       hold([&] { Click(form, "cmdEdit"); });
     },
     kAskOverwrite, "SELECT count(*) AS n FROM M_TAG WHERE TAG名称 = '受電電力'", 1},
    {"TagDelete", Opened<TagEditorForm>,
     [](QWidget* form, const Hold& hold) { hold([&] { Click(form, "cmdDel"); }); }, kAskDelete,
     "SELECT count(*) AS n FROM M_TAG", 0},
    {"PrintPagesRegister", Opened<PrintPagesForm>,
     [](QWidget* form, const Hold& hold) {
       Click(form, "cmdAllOut");
       hold([&] { Click(form, "cmdTouroku"); });
     },
     kPrintPagesAskRegister, "SELECT count(*) AS n FROM 日報出力ページ WHERE PAGE = 1", 1},
    {"LayoutPageClear", Opened<LayoutEditorForm>,
     [](QWidget* form, const Hold& hold) {
       // The press that writes is the one in the dialog over the editor.
       test::WhenShown("frmJyoho2",
                       [&](QWidget* dialog) { hold([&] { Click(dialog, "cmdTouroku"); }); });
       Click(form, "cmdDel");
     },
     kLayoutAskClear, "SELECT count(*) AS n FROM 日報情報 WHERE ページNO = 1", 0},
};

class MasterWritesFormTest : public ::testing::TestWithParam<Registration> {
 protected:
  void SetUp() override {
    TestApplication();
    session_.SetPaths(FormSettingsPaths("", plant_.folder()));
    const int64_t a = plant_.AddTag(test::TagSpec{.name = "A"});
    plant_.master().Execute("INSERT INTO 日報情報 (ページNO, 項目NO, TAG_ID) VALUES (1, 1, ?)",
                            {a});
  }

  int64_t Count(const char* sql) {
    return plant_.master().OpenRecordset(sql, db::RecordsetType::kSnapshot)->Field("n").AsInteger();
  }

  test::PlantFixture plant_;
  SettingsSession session_;
  test::CursorWatchingMessages seam_;
};

TEST_P(MasterWritesFormTest, WaitsForAWriterWithTheWindowPainted) {
  const Registration& r = GetParam();
  const std::unique_ptr<QDialog> form = r.open(session_, seam_);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(Count(r.count_sql), r.written);
  seam_.Answer(MsgResult::kYes);
  WhileHeld held;
  r.press(form.get(), [&](const std::function<void()>& press) {
    held = test::PressWhileAWriterHolds(session_.MasterDbPath.name(), press);
  });
  EXPECT_TRUE(held.painted);
  EXPECT_TRUE(held.wait_cursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(seam_.texts(), std::vector<std::string>{r.question});
  EXPECT_EQ(seam_.under_wait_cursor, std::vector<std::string>{});
  EXPECT_EQ(Count(r.count_sql), r.written);
}

INSTANTIATE_TEST_SUITE_P(Registrations, MasterWritesFormTest, ::testing::ValuesIn(kRegistrations),
                         [](const auto& c) { return std::string(c.param.what); });

}  // namespace
}  // namespace velmori
