// The choices of 設定 that read the master database on a server, made
// while the tables they read are locked, as a stalled server keeps a read
// waiting: each waits with the window painted, under the wait cursor, and
// a read the server gives up on ends in the window's notice after it.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/databases/db_paths.h"
#include "core/tags/tag_codes.h"
#include "core/testing/plant_fixture.h"
#include "settings/error_notice.h"
#include "settings/forms/heading_editor_form.h"
#include "settings/forms/layout_editor_form.h"
#include "settings/forms/print_pages_form.h"
#include "settings/forms/tag_editor_form.h"
#include "settings/layout_pages.h"
#include "settings/tag_browse.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/qt/held_write.h"
#include "testsupport/test_needs.h"

namespace velmori {
namespace {

using test::AfterTheWait;
using test::Click;
using test::Control;
using test::WhenShown;

// Runs the press that reads with the tables locked.
using Hold = std::function<void(const std::function<void()>& press)>;

// One parameter case. open builds and loads a form, and press makes the choice with only the
// reading step passed through hold. shown is the text expected on screen afterwards, and
// failed_text is the start of the last notice when the server ends the reader.
struct Read {
  const char* what;
  // Yields null when the form's Load fails.
  std::function<std::unique_ptr<QDialog>(SettingsSession&, MessageSeam&)> open;
  // The tables of the master schema that are locked while the press runs.
  std::vector<std::string> locked;  // what the read waits for
  // Makes the choice through `hold`; what the window shows of the read.
  std::function<std::string(QWidget* form, const Hold& hold)> press;
  std::string shown;
  const char* failed_text;         // the notice when the server gives up
  const char* question = nullptr;  // answered Yes before the read
};

// Names the case in the test's name, not its bytes.
void PrintTo(const Read& r, std::ostream* os) { *os << r.what; }

// Constructs the form, loads it, and shows it. When Load fails it returns null so that the caller
// can report that the form did not open.
template <typename Form>
std::unique_ptr<QDialog> Opened(SettingsSession& session, MessageSeam& seam) {
  auto form = std::make_unique<Form>(session, seam);
  if (!form->Load()) return nullptr;
  form->show();
  return form;
}

// Each entry is followed by ";". One entry 系統 gives "系統;", and an empty list gives "".
std::string Entries(QListWidget* list) {
  std::string entries;
  for (int i = 0; i < list->count(); ++i) entries += list->item(i)->text().toStdString() + ";";
  return entries;
}

std::string Text(QWidget* form, const char* box) {
  return Control<QLineEdit>(form, box)->text().toStdString();
}

// The tag list opened from `form`'s 説明一覧, `act` done in it.
std::string InTheTagList(QWidget* form, const std::function<std::string(QWidget* list)>& act) {
  // The callback is registered before Command5 opens the list. act runs inside the list, whose
  // result is carried out through shown, and then cmdEnd closes it.
  std::string shown;
  WhenShown("frmItiran", [&](QWidget* list) {
    shown = act(list);
    Click(list, "cmdEnd");
  });
  Click(form, "Command5");
  return shown;
}

int RowOf(QTableWidget* grid, const char* tag) {
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (grid->item(r, 0)->text().toStdString() == tag) return r;
  }
  ADD_FAILURE() << tag << " is not listed";
  return 0;
}

const Read kReads[] = {
    {"HeadingKind",
     Opened<HeadingEditorForm>,
     {"中項目情報"},
     [](QWidget* form, const Hold& hold) {
       // Choosing index 1 in Combo1 reads 中項目情報, where SetUp stored 系統.
       hold([&] { Control<QComboBox>(form, "Combo1")->setCurrentIndex(1); });
       return Entries(Control<QListWidget>(form, "lstKoumoku"));
     },
     "系統;",
     kListReadFailedText},
    {"LayoutPage",
     Opened<LayoutEditorForm>,
     {"日報ページタイトル"},
     [](QWidget* form, const Hold& hold) {
       // Index 1 is page 2, whose title SetUp stored as 二頁 in 日報ページタイトル.
       hold([&] { Control<QComboBox>(form, "cmbPage")->setCurrentIndex(1); });
       return Control<QComboBox>(form, "cmbTitle")->currentText().toStdString();
     },
     "二頁",
     kHandlerFailedText},
    {"PrintPagesKind",
     Opened<PrintPagesForm>,
     {"月報情報"},
     [](QWidget* form, const Hold& hold) {
       // Index 1 reads 月報情報, where SetUp stored a row on page 3.
       hold([&] { Control<QComboBox>(form, "cmbJyoho")->setCurrentIndex(1); });
       return Entries(Control<QListWidget>(form, "lstTourokuPage"));
     },
     "3;",
     kListReadFailedText},
    {"TagListByDescription",
     Opened<HeadingEditorForm>,
     {"M_TAG"},
     [](QWidget* form, const Hold& hold) {
       // Option2 orders the picker's rows by description, so row 0 is expected to be C.
       return InTheTagList(form, [&](QWidget* list) {
         hold([&] { test::ClickOption(Control<QRadioButton>(list, "Option2")); });
         return Control<QTableWidget>(list, "MSFlexGrid1")->item(0, 0)->text().toStdString();
       });
     },
     "C",
     kHandlerFailedText},
    // The calculated tag shows its operands by name.
    {"TagNext",
     Opened<TagEditorForm>,
     {"M_TAG"},
     [](QWidget* form, const Hold& hold) {
       // Command3 steps to the next tag. That read passes through M_TAG, and C shows its operand A
       // by name.
       hold([&] { Click(form, "Command3"); });
       return Text(form, "txtTagName");
     },
     "C",
     kHandlerFailedText},
    {"TagChosenInTheList",
     Opened<TagEditorForm>,
     {"M_TAG"},
     [](QWidget* form, const Hold& hold) {
       // Only the Find press runs under the lock. C is picked first, and a failure there shows the
       // find-tag notice.
       WhenShown("frmItiran", [&](QWidget* list) {
         auto* tags = Control<QTableWidget>(list, "MSFlexGrid1");
         test::ClickCell(tags, RowOf(tags, "C"), 0);
         hold([&] { Click(list, "cmd_Find"); });
       });
       Click(form, "Command5");
       return Text(form, "txtTagName");
     },
     "C",
     kFindTagFailed},
    // A cleared page shows page 1 afresh, its rows with their tags' names.
    {"LayoutPageAfterAClear",
     Opened<LayoutEditorForm>,
     {"M_TAG"},
     [](QWidget* form, const Hold& hold) {
       // Page 2 is chosen before the lock. Clearing it goes through the operation dialog, and the
       // question is answered through the case's question field. Afterwards the editor shows page
       // 1, whose first row holds A from SetUp.
       Control<QComboBox>(form, "cmbPage")->setCurrentIndex(1);
       WhenShown("frmJyoho2", [](QWidget* dialog) { Click(dialog, "cmdTouroku"); });
       hold([&] { Click(form, "cmdDel"); });
       return Control<QTableWidget>(form, "MSFlexGrid2")->item(0, 1)->text().toStdString();
     },
     "A",
     kHandlerFailedText,
     kLayoutAskClear},
};

VELMORI_TEST_NEEDS(MasterReadsFormTest, kServer);
class MasterReadsFormTest : public ::testing::TestWithParam<Read> {
 protected:
  // Without a PostgreSQL cluster every case is skipped. The session is given the server's uri, so
  // the forms read the master through the server.
  void SetUp() override {
    if (!test::EngineAvailable(test::DbEngine::kPostgres)) GTEST_SKIP() << test::kNoPgCluster;
    TestApplication();
    session_.SetPaths(FormSettingsPaths(plant_.server()->uri(), plant_.folder()));
    db::Database& master = plant_.master();
    // A is a plain tag and C is a calculated tag with the formula A over A's id.
    const int64_t a = plant_.AddTag(test::TagSpec{.name = "A"});
    plant_.AddTag(test::TagSpec{.name = "C", .kind = kCalcTag, .formula = "A", .operands = {a}});
    // By description C comes first.
    master.Execute("UPDATE M_TAG SET TAG名称 = 'z' WHERE TAG = 'A'");
    master.Execute("INSERT INTO 中項目情報 (名称) VALUES ('系統')");
    master.Execute("INSERT INTO 日報ページタイトル (PAGE, Title) VALUES (2, '二頁')");
    master.Execute("INSERT INTO 日報情報 (ページNO, 項目NO, TAG_ID) VALUES (1, 1, ?)", {a});
    master.Execute("INSERT INTO 月報情報 (ページNO, 項目NO, TAG_ID) VALUES (3, 1, ?)", {a});
  }

  // What the window showed after the press, and what it did meanwhile.
  std::string Press(const Read& r, AfterTheWait after, test::WhileHeld& held) {
    // The answer is queued before the form opens so that a question asked before the read gets
    // Yes.
    if (r.question != nullptr) seam_.Answer(MsgResult::kYes);
    form_ = r.open(session_, seam_);
    if (form_ == nullptr) {
      ADD_FAILURE() << "the form did not open";
      return "";
    }
    // hold runs the press while the case's tables are locked, and it stores what happened
    // meanwhile (painting, cursor) into held.
    return r.press(form_.get(), [&](const std::function<void()>& press) {
      held = test::PressWhileTablesAreLocked(plant_.server()->uri(), kMasterSchema, r.locked, press,
                                             after);
    });
  }

  // Expected questions are either none or just the case's one question.
  static std::vector<std::string> Asked(const Read& r) {
    if (r.question == nullptr) return {};
    return {r.question};
  }

  // The fixture's engine comes from EngineOrSqlite with kPostgres.
  test::PlantFixture plant_{test::EngineOrSqlite(test::DbEngine::kPostgres)};
  SettingsSession session_;
  test::CursorWatchingMessages seam_;
  std::unique_ptr<QDialog> form_;
};

// With kLetGo the lock is released and the read completes. The window shows the expected text, was
// painted and under the wait cursor while waiting, and has no cursor override afterwards.
TEST_P(MasterReadsFormTest, WaitsForTheServerWithTheWindowPainted) {
  const Read& r = GetParam();
  test::WhileHeld held;
  EXPECT_EQ(Press(r, AfterTheWait::kLetGo, held), r.shown);
  EXPECT_TRUE(held.painted);
  EXPECT_TRUE(held.wait_cursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(seam_.texts(), Asked(r));
  EXPECT_EQ(seam_.under_wait_cursor, std::vector<std::string>{});
}

// With kEndReader the server ends the waiting read. The last text must start with failed_text,
// which rfind at position 0 checks, and every text before it must be the case's question.
TEST_P(MasterReadsFormTest, AReadTheServerGivesUpOnIsTheWindowsNotice) {
  const Read& r = GetParam();
  test::WhileHeld held;
  Press(r, AfterTheWait::kEndReader, held);
  EXPECT_TRUE(held.painted);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  std::vector<std::string> texts = seam_.texts();
  ASSERT_EQ(texts.size(), Asked(r).size() + 1);
  EXPECT_EQ(texts.back().rfind(r.failed_text, 0), 0u) << texts.back();
  texts.pop_back();
  EXPECT_EQ(texts, Asked(r));
  EXPECT_EQ(seam_.under_wait_cursor, std::vector<std::string>{});
}

// Each case's test name is its what field.
INSTANTIATE_TEST_SUITE_P(Reads, MasterReadsFormTest, ::testing::ValuesIn(kReads),
                         [](const auto& c) { return std::string(c.param.what); });

}  // namespace
}  // namespace velmori
