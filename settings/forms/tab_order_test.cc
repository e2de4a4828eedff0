// The keyboard's way through every dialog of 設定: Tab visits every
// control top to bottom, left to right, and no control keeps the key.

#include <gtest/gtest.h>

#include <QDialog>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/settings_menu.h"
#include "settings/initial_settings.h"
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

// The controls of a key table that Tab stops at, as the form lays them
// out: grid by grid, each top to bottom and left to right; an option pair
// at its first option; a label, or a control the state disables, never.
template <typename State>
Names KeyStops(std::span<const KeyRow<State>> rows, QWidget* form, int last_grid = 1 << 30) {
  std::vector<std::tuple<int, int, int, std::string>> stops;
  for (const KeyRow<State>& row : rows) {
    const ControlSpec& c = row.control;
    if (c.grid < 0 || c.grid > last_grid || c.kind == ControlKind::kLabel) continue;
    const QWidget* control = test::Control<QWidget>(form, c.face.name);
    if (control != nullptr && !control->isEnabled()) continue;
    stops.emplace_back(c.grid, c.row, c.column, c.face.name);
  }
  std::ranges::sort(stops);
  Names names;
  for (const auto& stop : stops) names.push_back(std::get<3>(stop));
  return names;
}

// The names of a key table's controls.
template <typename State>
std::vector<std::string> KeyControls(std::span<const KeyRow<State>> rows) {
  std::vector<std::string> names;
  for (const KeyRow<State>& row : rows) {
    names.push_back(row.control.face.name);
    if (row.control.kind == ControlKind::kOptionPair) names.push_back(row.control.second.name);
  }
  return names;
}

// The menu's own walk.
TEST_F(TabOrderTest, Menu) {
  SettingsMenu menu(session_, seam_);
  EXPECT_EQ(Walk(&menu, "cmdGet"), (Names{"cmdGet", "cmdKoumoku", "cmdTag", "cmdPage", "cmdDBMake",
                                          "cmdSyuSettei", "cmdEng", "cmdEnd"}));
}

// Every dialog of the list, loaded as the menu loads it; one the table
// does not know fails, so a dialog added to the list is walked too.
TEST_F(TabOrderTest, EveryDialog) {
  struct Walked {
    const char* first;  // null: walked by the dialog's own test
    Names order;        // with `keys`: the controls of no key, in order
    // The dialog's key table, whose controls follow their layout in the
    // walk and keep their place among the others.
    std::function<std::vector<std::string>()> key_controls;
    std::function<Names(QWidget*)> key_stops;
  };
  const std::map<std::string, Walked> walks = {
      {"headings",
       {"Combo1",
        {"Combo1", "lstKoumoku", "txtKoumoku", "cmdAdd", "cmdEdit", "cmdDel", "Command5",
         "cmdEnd"}}},
      {"tag list", {"Option1", {"Option1", "MSFlexGrid1", "cmd_Find", "cmdEnd"}}},
      {"formula",
       {"Memory(0)",
        {"Memory(0)", "Memory(1)", "Memory(2)", "Memory(3)", "Memory(4)", "Memory(5)", "txtCalc",
         "cmdOK"}}},
      {"initial settings",
       {"txtTitle",
        {"Command1", "cmdTouroku", "cmdEnd"},
        [] { return KeyControls(InitialSettingsKeys()); },
        [](QWidget* form) { return KeyStops(InitialSettingsKeys(), form); }}},
      {"maintenance",
       {"cmbPrinter",
        {"cmbPrinter", "cmbPrintSize",  "Option4",       "cmbTeijikoku", "chkNip",     "chkGep",
         "chkNen",     "chkTenki",      "cmdCsvOut",     "cmdInkan",     "cmdPageOut", "cmbDbSave",
         "Option1",    "cmbBackDbSave", "txtBackDbPath", "cmdSansyo",    "cmdCopy",    "Command4",
         "Command2",   "cmdTouroku",    "cmdEnd"}}},
      {"csv", {"Option4", {"Option4", "txtCsvPath", "cmdTouroku", "cmdEnd"}}},
      {"seals", {"optInkan(0)", {"optInkan(0)", "Check1", "cmdTouroku", "cmdEnd"}}},
      {"data clear", {"Option1(0)", {"Option1(0)", "cmdTouroku", "cmdEnd"}}},
      {"print pages",
       {"cmbJyoho",
        {"cmbJyoho", "lstTourokuPage", "lstOutPage", "cmdOneOut", "cmdAllOut", "cmdOneClear",
         "cmdAllClear", "cmdTouroku", "cmdEnd"}}},
      {"layout",
       {"cmbTyoHyo",
        {"cmbTyoHyo", "cmbPage", "cmbTitle", "MSFlexGrid2", "cmdTouroku", "cmdDel", "cmdSakujyo",
         "cmdSonyu", "cmdEnd"}}},
      {"collection",
       {"cmdSyuRun", {"cmdSyuRun", "cmdSyuEnd", "cmbMin", "txtSaveDay", "cmdTouroku", "cmdEnd"}}},
      {"engineer tools", {"Command2", {"Command2", "Command3", "Command1", "cmdEnd"}}},
      {"drive choice", {"Drive1", {"Drive1", "Command2", "Command1"}}},
      // Its query box takes the key only when ticked: its own test walks it.
      {"tag master", {nullptr, {}}},
  };
  // The tag list as its choosers open it, with 選択.
  const DialogContext context{
      .session = session_, .seam = seam_, .tag_chosen = [](const TagListRow&) {}};
  for (const DialogEntry& entry : SettingsDialogs()) {
    SCOPED_TRACE(entry.name);
    const auto walk = walks.find(entry.name);
    if (walk == walks.end()) {
      ADD_FAILURE() << "no tab order for " << entry.name;
      continue;
    }
    if (walk->second.first == nullptr) continue;
    std::unique_ptr<SettingsDialog> form = entry.make(context);
    form->Load();
    if (!walk->second.key_stops) {
      EXPECT_EQ(Walk(form.get(), walk->second.first), walk->second.order);
      continue;
    }
    const Names stops = walk->second.key_stops(form.get());
    const Names walked = Walk(form.get(), walk->second.first);
    const std::vector<std::string> keys = walk->second.key_controls();
    Names of_keys, others;
    for (const std::string& name : walked) {
      (std::ranges::find(keys, name) != keys.end() ? of_keys : others).push_back(name);
    }
    EXPECT_EQ(of_keys, stops);
    EXPECT_EQ(others, walk->second.order);
    // The font button after the data grid's boxes, the two buttons last.
    const auto font = std::ranges::find(walked, "Command1");
    EXPECT_EQ(static_cast<size_t>(font - walked.begin()),
              KeyStops(InitialSettingsKeys(), form.get(), kFontGrid).size());
    EXPECT_EQ(Names(walked.end() - 2, walked.end()), (Names{"cmdTouroku", "cmdEnd"}));
  }
}

}  // namespace
}  // namespace velmori
