// The keyboard's way through every dialog of 設定: Tab visits every
// control top to bottom, left to right, and no control keeps the key.

#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "settings/forms/calc_form.h"
#include "settings/forms/collection_form.h"
#include "settings/forms/csv_output_form.h"
#include "settings/forms/data_clear_form.h"
#include "settings/forms/heading_editor_form.h"
#include "settings/forms/initial_settings_form.h"
#include "settings/forms/layout_editor_form.h"
#include "settings/forms/print_pages_form.h"
#include "settings/forms/print_storage_form.h"
#include "settings/forms/seal_boxes_form.h"
#include "settings/forms/settings_menu.h"
#include "settings/forms/tag_list_form.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/qt/focus.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

using Names = std::vector<std::string>;

class TabOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    session_.SetPaths(FormSettingsPaths("", plant_.folder()));
    plant_.AddTag(test::TagSpec{.name = "A"});
  }

  // The walk round `form` from its control `first`, forward.
  Names Walk(QWidget* form, const char* first) {
    EXPECT_TRUE(test::ShowActive(form));
    QWidget* start = test::Control<QWidget>(form, first);
    EXPECT_NE(start, nullptr) << first;
    if (start == nullptr) return {};
    Names names = test::TabWalk(start);
    form->hide();
    return names;
  }

  test::PlantFixture plant_;
  SettingsSession session_;
  ScriptedMessages seam_;
};

TEST_F(TabOrderTest, EveryDialog) {
  struct Case {
    const char* dialog;
    std::function<std::unique_ptr<QWidget>()> make;
    const char* first;
    Names order;
  };
  const Case cases[] = {
      {"menu",
       [&] { return std::make_unique<SettingsMenu>(session_, seam_); },
       "cmdGet",
       {"cmdGet", "cmdKoumoku", "cmdTag", "cmdPage", "cmdDBMake", "cmdSyuSettei", "cmdEng",
        "cmdEnd"}},
      {"headings",
       [&] {
         auto form = std::make_unique<HeadingEditorForm>(session_, seam_);
         form->Load();
         return form;
       },
       "Combo1",
       {"Combo1", "lstKoumoku", "txtKoumoku", "cmdAdd", "cmdEdit", "cmdDel", "Command5", "cmdEnd"}},
      {"tag list",
       [&] { return std::make_unique<TagListForm>(session_, seam_, [](const TagListRow&) {}); },
       "Option1",
       {"Option1", "MSFlexGrid1", "cmd_Find", "cmdEnd"}},
      {"formula",
       [&] { return std::make_unique<CalcForm>(session_, seam_); },
       "Memory(0)",
       {"Memory(0)", "Memory(1)", "Memory(2)", "Memory(3)", "Memory(4)", "Memory(5)", "txtCalc",
        "cmdOK"}},
      {"initial settings",
       [&] {
         auto form = std::make_unique<InitialSettingsForm>(session_, seam_, [] {});
         form->Load();
         return form;
       },
       "txtTitle",
       {"txtTitle",     "txtPass",   "OptWareki", "optKeta1",   "chkNip",
        "chkGep",       "chkNen",    "txtNode",   "cmbNippou",  "cmbGeppou",
        "cmbNenpou",    "optServer", "OptSize1",  "optZenMen1", "txtLeftWidth",
        "txtDataWidth", "Command1",  "txtOPC",    "txtExcel",   "txtODBC",
        "txtSUser",     "chkGen",    "chk5Min",   "cmdTouroku", "cmdEnd"}},
      {"maintenance",
       [&] {
         auto form = std::make_unique<PrintStorageForm>(session_, seam_);
         form->Load({});
         return form;
       },
       "cmbPrinter",
       {"cmbPrinter", "cmbPrintSize",  "Option4",       "cmbTeijikoku", "chkNip",     "chkGep",
        "chkNen",     "chkTenki",      "cmdCsvOut",     "cmdInkan",     "cmdPageOut", "cmbDbSave",
        "Option1",    "cmbBackDbSave", "txtBackDbPath", "cmdSansyo",    "cmdCopy",    "Command4",
        "Command2",   "cmdTouroku",    "cmdEnd"}},
      {"csv",
       [&] {
         auto form = std::make_unique<CsvOutputForm>(seam_);
         form->Load();
         return form;
       },
       "Option4",
       {"Option4", "txtCsvPath", "cmdTouroku", "cmdEnd"}},
      {"seals",
       [&] {
         auto form = std::make_unique<SealBoxesForm>(seam_);
         form->Load();
         return form;
       },
       "optInkan(0)",
       {"optInkan(0)", "Check1", "cmdTouroku", "cmdEnd"}},
      {"data clear",
       [&] { return std::make_unique<DataClearForm>(session_, seam_); },
       "Option1(0)",
       {"Option1(0)", "cmdTouroku", "cmdEnd"}},
      {"print pages",
       [&] {
         auto form = std::make_unique<PrintPagesForm>(session_, seam_);
         form->Load();
         return form;
       },
       "cmbJyoho",
       {"cmbJyoho", "lstTourokuPage", "lstOutPage", "cmdOneOut", "cmdAllOut", "cmdOneClear",
        "cmdAllClear", "cmdTouroku", "cmdEnd"}},
      {"layout",
       [&] {
         auto form = std::make_unique<LayoutEditorForm>(session_, seam_);
         form->Load();
         return form;
       },
       "cmbTyoHyo",
       {"cmbTyoHyo", "cmbPage", "cmbTitle", "MSFlexGrid2", "cmdTouroku", "cmdDel", "cmdSakujyo",
        "cmdSonyu", "cmdEnd"}},
      {"collection",
       [&] {
         auto form = std::make_unique<CollectionForm>(seam_);
         form->Load();
         return form;
       },
       "cmdSyuRun",
       {"cmdSyuRun", "cmdSyuEnd", "cmbMin", "txtSaveDay", "cmdTouroku", "cmdEnd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    std::unique_ptr<QWidget> form = c.make();
    EXPECT_EQ(Walk(form.get(), c.first), c.order);
  }
}

}  // namespace
}  // namespace velmori
