// The spreadsheet link as a current-point run drives it, against the real
// headless office: an input tag's stored text goes into its cell as it
// stands, and the lines of the link carry the current-point mark. One run,
// since every office start costs seconds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/testing/plant_fixture.h"
#include "interval/testing/interval_test_plant.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "snapcount/snapcount_run.h"
#include "testsupport/test_needs.h"

namespace velmori {
namespace {

using test::At;
using test::PlantFixture;

VELMORI_TEST_NEEDS(SnapcountExcelTest, kOffice);
TEST(SnapcountExcelTest, TextsGoInAsTheyStandAndLinesAreMarked) {
  // Message boxes go to the log, never to a screen.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  PlantFixture plant;
  {
    Workbook book = Workbook::Create();
    Worksheet sheet = book.FirstSheet();
    sheet.Rename("Ledrix");
    book.DefineName("Flow_in", sheet, "B2");
    book.DefineName("Word_out", sheet, "C2");
    sheet.SetNumber("Flow_in", 1);
    sheet.SetText("Word_out", "stopped");
    book.SaveAs(plant.Path("LX_Format/Format.xls"));
    book.Close();
  }
  const int64_t a = plant.AddTag({.name = "A_flow", .pattern = "0.00"});
  const int64_t r = plant.AddTag({.name = "R_word", .kind = 7});
  plant.master().Execute("UPDATE M_TAG SET CellName = 'Flow_in', ExFlg = 1 WHERE TAG_ID = ?", {a});
  plant.master().Execute("UPDATE M_TAG SET CellName = 'Word_out' WHERE TAG_ID = ?", {r});
  plant.WriteRawDay(MakeDateTime(2024, 1, 5), {{"A_flow", {{840, 12.5}}}});

  SetNowForTest(At("2024/01/05 14:35:20"));
  EXPECT_EQ(RunCurrentPointAggregation(std::chrono::milliseconds(0)), 0);
  EXPECT_FALSE(OfficeRunning());
  EXPECT_EQ(plant.Cell("D_DDAT", a, "2024/1/5", "DATA_15"), "12.50");
  EXPECT_EQ(plant.Cell("D_DDAT", r, "2024/1/5", "DATA_15"), "<null>");
  {
    Workbook copy = Workbook::Open(plant.Path("LX_Format/workFormat.xls"));
    const CellValue flow = copy.Sheet("Ledrix").Read("Flow_in");
    EXPECT_EQ(flow.kind, CellValue::Kind::kText);
    EXPECT_EQ(flow.text, "12.50");
  }
  ShutDownOffice();
  const std::string log = plant.TodaysLogText();
  EXPECT_NE(log.find("現時点EXCEL読込データエラー : CellName=Word_out ｴﾗｰ番号  13"),
            std::string::npos)
      << log;
  SetNowForTest(DateTime{-1});
}

}  // namespace
}  // namespace velmori
