#include "settings/forms/settings_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "settings/error_notice.h"
#include "settings/forms/collection_form.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"
#include "settings/forms/initial_settings_form.h"
#include "settings/forms/print_storage_form.h"
#include "settings/launch.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/scripted_messages.h"
#include "testsupport/temp_install.h"

namespace velmori {
namespace {

using test::Control;

std::vector<std::string> Entries(const QComboBox* list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(list->itemText(i).toStdString());
  return entries;
}

// A dialog whose state is the text of its one box.
class OneBoxDialog : public SettingsDialog {
 public:
  explicit OneBoxDialog(MessageSeam& seam) : SettingsDialog(seam, nullptr, nullptr) { Build(); }
  void Press(const std::function<void()>& handler) { Handle(handler); }

  QLineEdit* box = nullptr;
  std::string state;

 private:
  void Build() override { box = MakeTextBox(this, "txtBox", ""); }
  void ReadControls() override { state = U(box->text()); }
  void Render() override { box->setText(Q(state)); }
};

// The seam as the tests answer it, noting what the box showed at each
// notice.
class BoxWatchingMessages : public ScriptedMessages {
 public:
  MsgResult Show(std::string_view text, std::string_view title, MsgButtons buttons,
                 MsgIcon icon) override {
    if (dialog != nullptr) shown.push_back(U(dialog->box->text()));
    return ScriptedMessages::Show(text, title, buttons, icon);
  }
  OneBoxDialog* dialog = nullptr;
  std::vector<std::string> shown;
};

class SettingsDialogTest : public ::testing::Test {
 protected:
  QApplication& app_ = TestApplication();
  test::TempInstall install_;
  SettingsSession session_ = [this] {
    SettingsSession session;
    session.SetPaths(FormSettingsPaths("", install_.folder()));
    return session;
  }();
  ScriptedMessages seam_;
};

// A handler works on the state read from the controls. One that fails
// after it changed the state is told, and then the controls show the
// state as it left it; one that succeeds is shown likewise.
TEST_F(SettingsDialogTest, AHandlerFailedOrNotShowsTheStateItLeft) {
  BoxWatchingMessages seam;
  OneBoxDialog dialog(seam);
  seam.dialog = &dialog;
  dialog.box->setText("typed");
  dialog.Press([&] {
    EXPECT_EQ(dialog.state, "typed");
    dialog.state += ", changed";
    throw Failure(err::kApplicationDefined, "test", "the write failed");
  });
  ASSERT_EQ(seam.texts().size(), 1u);
  EXPECT_EQ(seam.texts()[0], std::string(kHandlerFailedText) + " 1004:the write failed");
  EXPECT_EQ(seam.shown, std::vector<std::string>{"typed"});  // the notice came first
  EXPECT_EQ(U(dialog.box->text()), "typed, changed");

  dialog.Press([&] { dialog.state = "done"; });
  EXPECT_EQ(U(dialog.box->text()), "done");
  EXPECT_EQ(seam.texts().size(), 1u);
}

// A registration that fails (here its question, which the script does not
// answer) is told, and the dialog shows its state again: a list that shows
// an entry its state does not hold shows the state's entries and choice.
TEST_F(SettingsDialogTest, AFailedRegistrationShowsTheStateAgain) {
  install_.Write("VELMORI.ini", "[BackUpDB]\r\nFlg=0\r\n");
  const struct {
    const char* dialog;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* list;
  } cases[] = {
      {"collection",
       [&] {
         auto form =
             std::make_unique<CollectionForm>(DialogContext{.session = session_, .seam = seam_});
         form->Load();
         return form;
       },
       "cmbMin"},
      {"initial settings",
       [&] {
         auto form = std::make_unique<InitialSettingsForm>(
             DialogContext{.session = session_, .seam = seam_});
         form->Load();
         return form;
       },
       "cmbNippou"},
      {"print storage",
       [&] {
         auto form = std::make_unique<PrintStorageForm>(
             DialogContext{.session = session_, .seam = seam_, .printers = [] {
                             return std::vector<std::string>{"Office_Laser"};
                           }});
         form->Load();
         return form;
       },
       "cmbPrinter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    seam_.Clear();
    std::unique_ptr<QDialog> form = c.make();
    form->show();
    auto* list = Control<QComboBox>(form.get(), c.list);
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> entries = Entries(list);
    const QString chosen = list->currentText();
    list->addItem("stale");

    QTest::mouseClick(Control<QPushButton>(form.get(), "cmdTouroku"), Qt::LeftButton);
    const std::vector<std::string> texts = seam_.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].rfind(kHandlerFailedText, 0), 0u) << texts[1];
    EXPECT_EQ(Entries(list), entries);
    EXPECT_EQ(list->currentText(), chosen);
    EXPECT_TRUE(form->isVisible());
  }
}

// No button of any dialog is lower than the one button height.
TEST_F(SettingsDialogTest, EveryButtonHasTheOneHeightAtLeast) {
  // The tag list as its choosers open it, with 選択.
  const DialogContext context{
      .session = session_, .seam = seam_, .tag_chosen = [](const TagListRow&) {}};
  std::vector<std::unique_ptr<QDialog>> dialogs;
  for (const DialogEntry& entry : SettingsDialogs()) dialogs.push_back(entry.make(context));
  for (const auto& dialog : dialogs) {
    dialog->show();
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      EXPECT_GE(button->height(), kButtonHeight)
          << dialog->objectName().toStdString() << " " << button->objectName().toStdString();
    }
    dialog->hide();
  }
}

}  // namespace
}  // namespace velmori
