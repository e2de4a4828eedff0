// A report page laid out through the real page layout editor and the tag
// list, registered for 日報 and 月報 at once and put in their print lists;
// the built autoprint then prints that page, with those tags and that
// title, as read back from its PDF with pdftotext.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "settings/forms/layout_editor_form.h"
#include "testsupport/qt/application.h"
#include "testsupport/qt/controls.h"
#include "testsupport/scripted_messages.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;
using test::Click;
using test::ClickCell;
using test::Control;
using test::WhenShown;
using Strings = std::vector<std::string>;

// The lines of a PDF's text, all its pages.
Strings PdfLines(const fs::path& pdf) {
  std::string text;
  FILE* pipe = popen(("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return {};
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  Strings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Contains(const Strings& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// The words of the first line that starts with the word `label`.
Strings Row(const Strings& lines, const std::string& label) {
  for (const std::string& line : lines) {
    std::istringstream in(line);
    Strings words;
    for (std::string w; in >> w;) words.push_back(w);
    if (!words.empty() && words[0] == label) return words;
  }
  return {};
}

class LayoutPrintE2eTest : public ::testing::Test {
 protected:
  LayoutPrintE2eTest() : plant_(VELMORI_BIN_DIR "/mkinstall") {}

  void SetUp() override {
    TestApplication();
    session_.SetPaths(FormSettingsPaths("", plant_.folder()));
    plant_.SetConfig("Nippou", "Hour", "8");
    plant_.SetConfig("Geppou", "Day", "1");
    plant_.SetConfig("Nenpou", "Month", "4");
    plant_.SetConfig("File", "CsvOut", "0");
    plant_.SetConfig("Teiji", "Flg", "1");
    plant_.SetConfig("5MIN", "FLG", "0");
    plant_.SetConfig("Mode", "Year", "0");
    plant_.SetConfig("Tenki", "Flg", "0");
    plant_.SetConfig("Inkan", "Flg", "0");
    plant_.SetConfig("Print", "Size", "A4");
    folder_ = plant_.Path("PDF");
    fs::create_directories(folder_);
    plant_.SetConfig("Printer", "Drv", folder_.string());

    plant_.master().Execute(
        "INSERT INTO 大項目情報 (大項目NO, 名称) VALUES (2, '給水'), (3, '蒸気')");
    water_ = plant_.AddTag({.name = "WATER"});
    steam_ = plant_.AddTag({.name = "STEAM"});
    plant_.master().Execute("UPDATE M_TAG SET 大項目NO = 2 WHERE TAG_ID = ?", {water_});
    plant_.master().Execute("UPDATE M_TAG SET 大項目NO = 3 WHERE TAG_ID = ?", {steam_});
    // The day and month that ended on 31 March 2024: column n holds n.0 for
    // the water, 10n.0 for the steam.
    AddPeriodRow("D_DDAT", "2024/3/31", 24);
    AddPeriodRow("D_MDAT", "2024/3", 31);
  }

  void AddPeriodRow(const std::string& table, const std::string& key, int columns) {
    for (int64_t tag : {water_, steam_}) {
      std::string names = "TAG_ID, DATE", marks = "?, ?";
      std::vector<db::Value> values = {tag, key};
      for (int i = 1; i <= columns; ++i) {
        names += ", DATA_" + std::to_string(i);
        marks += ", ?";
        values.push_back(std::to_string(tag == water_ ? i : 10 * i) + ".0");
      }
      plant_.data().Execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")",
                            values);
    }
  }

  // Picks `tag` from the tag list for the grid's row `row` (0-based).
  void Pick(QTableWidget* grid, int row, const std::string& tag) {
    WhenShown("frmItiran", [tag](QWidget* list) {
      auto* tags = Control<QTableWidget>(list, "MSFlexGrid1");
      for (int r = 0; r < tags->rowCount(); ++r) {
        if (tags->item(r, 0)->text().toStdString() == tag) ClickCell(tags, r, 0);
      }
      Click(list, "cmd_Find");
    });
    ClickCell(grid, row, 1);
  }

  test::PlantFixture plant_;
  SettingsSession session_;
  ScriptedMessages seam_;
  fs::path folder_;
  int64_t water_ = 0, steam_ = 0;
};

TEST_F(LayoutPrintE2eTest, APageLaidOutIsPrinted) {
  {
    LayoutEditorForm form({.session = session_, .seam = seam_});
    ASSERT_TRUE(form.Load());
    form.show();
    Control<QComboBox>(&form, "cmbPage")->setCurrentIndex(1);  // page 2
    auto* grid = Control<QTableWidget>(&form, "MSFlexGrid2");
    Pick(grid, 0, "STEAM");
    Pick(grid, 1, "WATER");
    auto* title = Control<QComboBox>(&form, "cmbTitle");
    title->lineEdit()->clear();
    title->lineEdit()->insert(QString::fromUtf8("第二ボイラ"));
    seam_.Answer(MsgResult::kYes);
    WhenShown("frmJyoho2", [](QWidget* dialog) {
      test::ClickOption(Control<QCheckBox>(dialog, "chkGep"));
      Click(dialog, "cmdTouroku");
    });
    Click(&form, "cmdTouroku");
    Click(&form, "cmdEnd");
  }
  EXPECT_EQ(session_.SharedDatabase, nullptr);

  plant_.CloseDatabases();
  const std::string command =
      "VELMORI_NOW='2024/04/01 06:30:00' '" + plant_.Path("autoprint").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  plant_.ReopenDatabases();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  std::map<std::string, fs::path> pdfs;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    pdfs[name.substr(0, name.find('_'))] = entry.path();
  }
  ASSERT_EQ(pdfs.count("日報"), 1u);
  ASSERT_EQ(pdfs.count("月報"), 1u);
  const Strings daily = PdfLines(pdfs.at("日報"));
  EXPECT_TRUE(Contains(daily, "第二ボイラ"));
  EXPECT_TRUE(Contains(daily, "蒸気"));
  EXPECT_TRUE(Contains(daily, "給水"));
  // Steam in the first column, water in the second, as laid out.
  EXPECT_EQ(Row(daily, "08:00"), (Strings{"08:00", "10.0", "1.0"}));
  EXPECT_EQ(Row(daily, "07:00"), (Strings{"07:00", "240.0", "24.0"}));
  const Strings monthly = PdfLines(pdfs.at("月報"));
  EXPECT_TRUE(Contains(monthly, "第二ボイラ"));
  EXPECT_EQ(Row(monthly, "31"), (Strings{"31", "310.0", "31.0"}));
  EXPECT_TRUE(seam_.texts() ==
              Strings{"表示中のページレイアウト情報を登録します。よろしいですか？"});
}

}  // namespace
}  // namespace velmori
