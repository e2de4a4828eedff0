/*
 * Exercises the PDF print engine end to end. Each test writes a layout file and uses a temporary
 * folder as the printer, so every delivered job becomes a PDF file there. The tests then examine
 * those files with the poppler command-line tools pdftotext, pdfinfo, pdffonts and pdftoppm, run
 * through popen. The error sink appends to log_, so tests can assert exactly which jobs were
 * logged as failed. Text placement is checked against word boxes in points, colour and page
 * geometry against rendered pixels, and misuse through each routine's result code.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/print/print_engine_pdf.h"
#include "platform/print/print_layout.h"
#include "platform/print/print_output.h"
#include "platform/text/datetime.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// A4 landscape; the fields of one row, left to right, and a colour patch.
const char kLayout[] =
    "velmori-layout 1\n"
    "paper A4 landscape\n"
    "box rect=1000,1000,28700,20000 width=20\n"
    "line from=1000,3000 to=28700,3000 width=10\n"
    "text rect=1000,1000,10000,3000 font=gothic size=500 align=left pad=100 "
    "value=\"固定見出し\"\n"
    "field TITLE rect=10000,1000,28700,3000 font=mincho size=600 align=centre\n"
    "field LEFT rect=1000,4000,9000,4500 font=gothic size=400 align=left\n"
    "field MIDDLE rect=10000,4000,18000,4500 font=gothic size=400 align=centre\n"
    "field RIGHT rect=19000,4000,27000,4500 font=gothic size=400 align=right\n"
    "field NUM1 rect=19000,6000,27000,6400 font=gothic size=400 align=right\n"
    "field NUM2 rect=19000,7000,27000,7400 font=gothic size=400 align=right\n"
    "field NARROW rect=1000,9000,3000,9400 font=gothic size=400 align=right\n"
    "field GREEN rect=1000,12000,9000,12400 font=gothic size=400 align=left colour=00A000\n";

// Runs a shell command and returns its standard output; a popen failure gives an empty string,
// which every caller's checks then reject. Callers add 2>&1 so tool errors show up in the
// assertion messages.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// Single quotes keep a path with spaces as one shell word.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Page 0 means the whole document; any other value makes -f and -l restrict pdftotext to that one
// page. -layout keeps words in their horizontal order, which the left, middle and right
// comparisons rely on.
std::string PdfText(const fs::path& pdf, int page = 0) {
  const std::string pages =
      page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : std::string();
  return Capture("pdftotext -layout" + pages + " " + Quote(pdf) + " - 2>&1");
}

// Stays -1 when pdfinfo prints no Pages line, and no expected count matches that.
int PageCount(const fs::path& pdf) {
  std::istringstream in(Capture("pdfinfo " + Quote(pdf) + " 2>&1"));
  std::string line;
  int pages = -1;
  while (std::getline(in, line)) std::sscanf(line.c_str(), "Pages: %d", &pages);
  return pages;
}

// A word's box in points, as pdftotext reports it.
struct WordBox {
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// Scans the -bbox output for the first line ending in >word</word> and reads its four coordinates.
// A missing word records a failure and returns an all-zero box.
WordBox FindWord(const fs::path& pdf, const std::string& word) {
  std::istringstream in(Capture("pdftotext -bbox " + Quote(pdf) + " - 2>&1"));
  std::string line;
  const std::string end = ">" + word + "</word>";
  while (std::getline(in, line)) {
    if (line.size() < end.size() || line.compare(line.size() - end.size(), end.size(), end)) {
      continue;
    }
    WordBox b;
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                    &b.x_min, &b.y_min, &b.x_max, &b.y_max) == 4) {
      return b;
    }
  }
  ADD_FAILURE() << "no word " << word << " in " << pdf;
  return {};
}

// The same conversion as the engine's kPointsPerUnit; for example, Pt(27000) ≈ 765.4 points.
double Pt(int32_t units) { return units * 72.0 / 2540.0; }

// Colour of one pixel of page 1 rendered at `dpi`.
struct Pixel {
  // -1 marks a pixel that could not be read, and it fails every colour predicate.
  int r = -1, g = -1, b = -1;
};

// Renders page 1 to pixels.ppm beside the PDF, reads the binary P6 header and seeks to the pixel,
// one byte per channel. Units map to pixels as units / 2540 × dpi, so x 16000 at 20 dpi is pixel
// 125.
Pixel PixelAt(const fs::path& pdf, int32_t x, int32_t y, int dpi = 20) {
  const fs::path stem = pdf.parent_path() / "pixels";
  Capture("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile " + Quote(pdf) + " " +
          Quote(stem));
  std::ifstream in(stem.string() + ".ppm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Skips the single whitespace byte that ends the header before the raster.
  in.get();
  const int px = static_cast<int>(x / 2540.0 * dpi), py = static_cast<int>(y / 2540.0 * dpi);
  if (magic != "P6" || px >= w || py >= h) return {};
  // The seek is relative to the start of the raster, three bytes per pixel, row by row.
  in.seekg(static_cast<std::streamoff>(py) * w * 3 + px * 3, std::ios::cur);
  Pixel p;
  p.r = in.get(), p.g = in.get(), p.b = in.get();
  return p;
}

class PrintEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // out_ is the folder printer; each delivered job becomes one file in it.
    out_ = root_ / "out";
    fs::create_directory(out_);
    layout_ = root_ / "test.fed";
    std::ofstream(layout_) << kLayout;
    // The sink collects every refusal and delivery failure, so tests can count them.
    engine_ = CreatePrintEngine([this](const std::string& m) { log_.push_back(m); });
  }
  void TearDown() override {
    engine_.reset();
    SetNowForTest(DateTime{-1});
  }

  // Sorted so that jobs numbered _1, _2 and _3 come back in the order they were printed.
  std::vector<fs::path> Pdfs() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(out_)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  // One job of one sheet in which `draw` fills the fields; the PDF made.
  template <typename Draw>
  fs::path OneSheet(Draw draw) {
    EXPECT_EQ(engine_->CoInit(out_.string(), layout_.string(), "sheet"), 0);
    EXPECT_EQ(engine_->CoPrintForm(""), 0);
    draw(*engine_);
    EXPECT_EQ(engine_->CoPrintOut(), 0);
    EXPECT_EQ(engine_->CoTerm(), 0);
    const auto files = Pdfs();
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? fs::path() : files.back();
  }

  // Declared before root_, which is initialised from it; member order is what makes that work.
  test::TempFolder temp_{"print_engine_test"};
  const fs::path root_ = temp_.folder();
  fs::path out_, layout_;
  std::unique_ptr<PrintEngine> engine_;
  std::vector<std::string> log_;
};

TEST_F(PrintEngineTest, WritesTheJobAsOnePdfWithASheetPerForm) {
  // A fixed clock makes the file name predictable.
  SetNowForTest(MakeDateTime(2024, 1, 5, 8, 30, 0));
  ASSERT_EQ(engine_->CoInit(out_.string(), layout_.string(), "日報/第1工場"), 0);
  for (int sheet = 1; sheet <= 2; ++sheet) {
    ASSERT_EQ(engine_->CoPrintForm(""), 0);
    // kEngineOwn is accepted in the middle of a sheet and changes nothing.
    EXPECT_EQ(engine_->CoSetLong(PrintProperty::kEngineOwn, 1), 0);
    EXPECT_EQ(engine_->CoPrintDataField("TITLE", "日報 その" + std::to_string(sheet)), 0);
    EXPECT_EQ(engine_->CoPrintDataField("LEFT", "左の欄"), 0);
    EXPECT_EQ(engine_->CoPrintDataField("MIDDLE", "中央"), 0);
    EXPECT_EQ(engine_->CoPrintDataField("RIGHT", "右端"), 0);
    // Red in the engine's 0x00BBGGRR order; it applies to the CoPrintText and to the line and box
    // that follow.
    EXPECT_EQ(engine_->CoSetLong(PrintProperty::kColour, 0x0000FF), 0);
    EXPECT_EQ(engine_->CoSetFont({.width = 400, .height = 400}), 0);
    EXPECT_EQ(engine_->CoPrintText(1000, 14000, 8000, 1, TextAlign::kCentre, "赤い文字"), 0);
    EXPECT_EQ(engine_->CoSetLine(LineStyle::kSolid, 20), 0);
    EXPECT_EQ(engine_->CoPrintLine(1000, 15000, 28000, 15000), 0);
    EXPECT_EQ(engine_->CoSetPattern(1), 0);
    EXPECT_EQ(engine_->CoPrintBox(20000, 14000, 24000, 18000, 0), 0);
    ASSERT_EQ(engine_->CoPrintOut(), 0);
  }
  ASSERT_EQ(engine_->CoTerm(), 0);
  EXPECT_TRUE(log_.empty());

  const auto files = Pdfs();
  ASSERT_EQ(files.size(), 1u);
  // Named after the title (its slash made harmless), the time and a number.
  EXPECT_EQ(files[0].filename(), "日報_第1工場_20240105-083000_1.pdf");
  EXPECT_EQ(PageCount(files[0]), 2);

  for (int page = 1; page <= 2; ++page) {
    const std::string text = PdfText(files[0], page);
    SCOPED_TRACE(text);
    // The layout's fixed text appears on every page, because DrawLayout runs at each CoPrintForm.
    EXPECT_NE(text.find("固定見出し"), std::string::npos);
    EXPECT_NE(text.find("日報 その" + std::to_string(page)), std::string::npos);
    EXPECT_NE(text.find("赤い文字"), std::string::npos);
    const size_t left = text.find("左の欄"), middle = text.find("中央"), right = text.find("右端");
    ASSERT_NE(right, std::string::npos);
    EXPECT_LT(left, middle);
    EXPECT_LT(middle, right);
  }
  // The gothic and mincho faces named in the layout must reach the PDF as fonts of these families.
  const std::string fonts = Capture("pdffonts " + Quote(files[0]));
  EXPECT_NE(fonts.find("IPAexGothic"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("IPAexMincho"), std::string::npos) << fonts;
}

TEST_F(PrintEngineTest, PlacesTextsAsTheirFieldsSay) {
  const fs::path pdf = OneSheet([](PrintEngine& e) {
    EXPECT_EQ(e.CoPrintDataField("LEFT", "L1"), 0);
    EXPECT_EQ(e.CoPrintDataField("MIDDLE", "M1"), 0);
    EXPECT_EQ(e.CoPrintDataField("NUM1", "1.5"), 0);
    EXPECT_EQ(e.CoPrintDataField("NUM2", "12345.67"), 0);
    EXPECT_EQ(e.CoPrintDataField("NARROW", "12345678901234567890"), 0);
    // As a report printer draws a highlighted value: at the cell's
    // rectangle, right-aligned, in the cell's size.
    FieldRect r;
    // Only kind 1 returns a rectangle; for NUM1 that is 19000,6000,27000,6400.
    ASSERT_EQ(e.CoGetFieldInfo(1, "NUM1", &r), 0);
    EXPECT_EQ(e.CoSetFont({.width = 400, .height = 400}), 0);
    // Drawn 3000 below NUM1, which is 2000 below NUM2 at 7000; the check on below.y_max measures
    // exactly that.
    EXPECT_EQ(e.CoPrintText(r.left, r.top + 3000, r.right - r.left, 1, TextAlign::kRight, "99.9"),
              0);
    // Same rectangle, alignment and size 400 as NUM1's own field, so it must land on the right
    // edge and baseline of 1.5.
    EXPECT_EQ(e.CoPrintText(r.left, r.top, r.right - r.left, 1, TextAlign::kRight, "7.25"), 0);
  });
  const WordBox left = FindWord(pdf, "L1");
  EXPECT_NEAR(left.x_min, Pt(1000), 1.0);
  const WordBox middle = FindWord(pdf, "M1");
  // MIDDLE spans 10000 .. 18000, so its text is centred at 14000.
  EXPECT_NEAR((middle.x_min + middle.x_max) / 2, Pt(14000), 1.0);

  // Right-aligned numbers end at the field's right edge; a number drawn by
  // coordinates at a field's rectangle lands where the field puts its own.
  const WordBox n1 = FindWord(pdf, "1.5"), n2 = FindWord(pdf, "12345.67");
  const WordBox drawn = FindWord(pdf, "7.25"), below = FindWord(pdf, "99.9");
  EXPECT_NEAR(n1.x_max, Pt(27000), 0.5);
  EXPECT_NEAR(n2.x_max, Pt(27000), 0.5);
  EXPECT_NEAR(drawn.x_max, n1.x_max, 0.1);
  EXPECT_NEAR(drawn.y_max, n1.y_max, 0.1);
  EXPECT_NEAR(below.y_max - n2.y_max, Pt(2000), 0.5);  // NUM2 is 1000 lower

  // Too long for its field: condensed into it, not spilled or cut.
  const WordBox narrow = FindWord(pdf, "12345678901234567890");
  // NARROW spans 1000 .. 3000. Twenty digits at size 400 need more room, so the engine must
  // condense them within those edges, with half a point allowed either way.
  EXPECT_GE(narrow.x_min, Pt(1000) - 0.5);
  EXPECT_LE(narrow.x_max, Pt(3000) + 0.5);
}

TEST_F(PrintEngineTest, ColoursAreWindowsRgbValues) {
  const fs::path pdf = OneSheet([](PrintEngine& e) {
    // Pattern 0 fills the next outlined box in the colour that is current when it is drawn.
    EXPECT_EQ(e.CoSetPattern(0), 0);
    EXPECT_EQ(e.CoSetLong(PrintProperty::kColour, 0xFF0000), 0);  // blue in the high byte
    EXPECT_EQ(e.CoPrintBox(2000, 14000, 6000, 18000, 0), 0);
    EXPECT_EQ(e.CoSetPattern(1), 0);
    EXPECT_EQ(e.CoSetLong(PrintProperty::kColour, 0x0000FF), 0);  // red in the low byte
    EXPECT_EQ(e.CoPrintBox(8000, 14000, 12000, 18000, 0), 0);     // outline only
    EXPECT_EQ(e.CoPrintBox(14000, 14000, 18000, 18000, 1), 0);    // painted
    EXPECT_EQ(e.CoSetLong(PrintProperty::kColour, 0x00FF00), 0);
    EXPECT_EQ(e.CoPrintDataField("GREEN", "■■■■■■■■"), 0);  // the field's own colour, not this one
  });
  // Inside the first box, which spans 2000 .. 6000 by 14000 .. 18000.
  const Pixel blue = PixelAt(pdf, 4000, 16000);
  EXPECT_TRUE(blue.r < 40 && blue.g < 40 && blue.b > 200)
      << blue.r << "," << blue.g << "," << blue.b;
  // Inside the outline-only box and away from its border, so the paper shows white.
  const Pixel empty = PixelAt(pdf, 10000, 16000);
  EXPECT_TRUE(empty.r > 240 && empty.g > 240 && empty.b > 240);
  const Pixel red = PixelAt(pdf, 16000, 16000);
  EXPECT_TRUE(red.r > 200 && red.g < 40 && red.b < 40) << red.r << "," << red.g << "," << red.b;
  // 50 dpi instead of 20, so the sampled pixel falls inside a glyph of the field's text, which is
  // drawn in the layout's colour 00A000.
  const Pixel green = PixelAt(pdf, 2000, 12200, 50);
  EXPECT_TRUE(green.r < 60 && green.g > 120 && green.b < 60)
      << green.r << "," << green.g << "," << green.b;
}

TEST_F(PrintEngineTest, InitRefusesWhatCannotPrint) {
  std::ofstream(root_ / "bad.fed") << "velmori-layout 1\npaper B5 landscape\n";
  struct Case {
    std::string printer, layout;
    int32_t result;
    std::string logged;
  } cases[] = {
      {out_.string(), "", kPrintNoLayoutPath, "no layout file"},
      {out_.string(), (root_ / "missing.fed").string(), kPrintNoLayout, "missing.fed"},
      {out_.string(), root_.string(), kPrintNoLayout, "cannot be read"},
      {out_.string(), (root_ / "bad.fed").string(), kPrintBadLayout, "line 2: paper: unknown size"},
      {(root_ / "no-such-folder").string(), layout_.string(), kPrintNoPrinter, "no such folder"},
      {"velmori-no-such-queue", layout_.string(), kPrintNoPrinter, "velmori-no-such-queue"},
  };
  // Each refusal must log exactly one line holding the expected reason. Using root_ as the layout
  // path passes a folder, so the regular-file check fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer + " " + c.layout);
    log_.clear();
    EXPECT_EQ(engine_->CoInit(c.printer, c.layout, "job"), c.result);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find(c.logged), std::string::npos) << log_[0];
    // The printers still end the job; nothing was begun, nothing prints.
    EXPECT_EQ(engine_->CoPrintForm(""), kPrintNoJob);
    // CoTerm after a refused CoInit finds no job and returns 0.
    EXPECT_EQ(engine_->CoTerm(), 0);
  }
  // No case may leave a file in out_.
  EXPECT_TRUE(Pdfs().empty());
}

TEST_F(PrintEngineTest, RoutinesAnswerMisuse) {
  FieldRect r{1, 2, 3, 4};
  // Before any CoInit, every routine tied to a job answers kPrintNoJob.
  EXPECT_EQ(engine_->CoPrintForm(""), kPrintNoJob);
  EXPECT_EQ(engine_->CoGetFieldInfo(1, "LEFT", &r), kPrintNoJob);
  EXPECT_EQ(engine_->CoPrintOut(), kPrintNoJob);

  ASSERT_EQ(engine_->CoInit(out_.string(), layout_.string(), "job"), 0);
  EXPECT_EQ(engine_->CoInit(out_.string(), layout_.string(), "job"), kPrintJobOpen);
  EXPECT_EQ(engine_->CoPrintDataField("LEFT", "x"), kPrintNoJob);  // no sheet begun
  EXPECT_EQ(engine_->CoPrintLine(0, 0, 10, 10), kPrintNoJob);

  // An unknown field must leave the caller's rectangle untouched, which is checked against the
  // values it held before.
  EXPECT_EQ(engine_->CoGetFieldInfo(1, "NOPE", &r), kPrintNoField);
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
            (std::vector<int32_t>{1, 2, 3, 4}));  // left as it was
  EXPECT_EQ(engine_->CoGetFieldInfo(1, "RIGHT", &r), 0);
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
            (std::vector<int32_t>{19000, 4000, 27000, 4500}));
  EXPECT_EQ(engine_->CoGetFieldInfo(2, "RIGHT", &r), kPrintBadArgument);
  EXPECT_EQ(engine_->CoGetFieldInfo(1, "RIGHT", nullptr), kPrintBadArgument);

  ASSERT_EQ(engine_->CoPrintForm(""), 0);
  EXPECT_EQ(engine_->CoPrintDataField("NOPE", "x"), kPrintNoField);
  EXPECT_EQ(engine_->CoSetLong(PrintProperty::kColour, -1), kPrintBadArgument);
  EXPECT_EQ(engine_->CoSetLong(PrintProperty::kColour, 0x1000000), kPrintBadArgument);
  // 7 is not a PrintProperty the engine handles.
  EXPECT_EQ(engine_->CoSetLong(static_cast<PrintProperty>(7), 0), kPrintBadArgument);
  EXPECT_EQ(engine_->CoSetLine(static_cast<LineStyle>(3), 10), kPrintBadArgument);
  EXPECT_EQ(engine_->CoSetLine(LineStyle::kSolid, -1), kPrintBadArgument);
  EXPECT_EQ(engine_->CoSetPattern(2), kPrintBadArgument);
  EXPECT_EQ(engine_->CoSetFont({.width = 0, .height = 0}), kPrintBadArgument);
  EXPECT_EQ(engine_->CoPrintText(0, 0, 100, 1, static_cast<TextAlign>(4), "x"), kPrintBadArgument);
  EXPECT_EQ(engine_->CoPrintText(0, 0, 0, 1, TextAlign::kRight, "x"), kPrintBadArgument);
  // Width 2147483647 from left 0 fits int32_t but lies far beyond twice the sheet width.
  EXPECT_EQ(engine_->CoPrintText(0, 0, 2147483647, 1, TextAlign::kRight, "x"), kPrintBadArgument);
  EXPECT_EQ(engine_->CoPrintLine(-2147483647, 0, 10, 10), kPrintBadArgument);
  EXPECT_EQ(engine_->CoPrintBox(0, 0, 10, 2147483647, 0), kPrintBadArgument);
  // A rejected paper clears any earlier setting, so the job keeps the layout's own size.
  EXPECT_EQ(engine_->CoSetPrinterDriver({.paper = static_cast<Paper>(5)}), kPrintBadArgument);
  // Texts that are no clean UTF-8 line still print.
  EXPECT_EQ(engine_->CoPrintDataField("LEFT", std::string("a\xff\nb\0c", 6)), 0);
  // A sheet left open is ended by the next form and by the job's end.
  EXPECT_EQ(engine_->CoPrintForm(""), 0);
  // The second form ended the first sheet and CoTerm ends the second, giving two pages in one
  // file.
  EXPECT_EQ(engine_->CoTerm(), 0);
  ASSERT_EQ(Pdfs().size(), 1u);
  EXPECT_EQ(PageCount(Pdfs()[0]), 2);
  // A second CoTerm finds no job and returns 0.
  EXPECT_EQ(engine_->CoTerm(), 0);
}

// A page of `paper` in points, as pdfinfo reports page 1's size.
struct PageSize {
  double width = 0, height = 0;
};

// Reads pdfinfo's Page size line, in points; the size stays zero if there is no such line.
PageSize PdfPageSize(const fs::path& pdf) {
  std::istringstream in(Capture("pdfinfo " + Quote(pdf) + " 2>&1"));
  std::string line;
  PageSize size;
  while (std::getline(in, line))
    std::sscanf(line.c_str(), "Page size: %lf x %lf", &size.width, &size.height);
  return size;
}

struct PaperCase {
  Paper paper;
  const char* layout_paper;  // the layout's sheet, landscape
  int32_t page_width;        // the paper turned as the layout is read
  int32_t page_height;
};

// Lets gtest name a failing case by its paper number instead of by raw bytes.
void PrintTo(const PaperCase& c, std::ostream* os) {
  *os << "paper " << static_cast<int32_t>(c.paper);
}

class PaperTest : public PrintEngineTest, public ::testing::WithParamInterface<PaperCase> {};

// The page is the chosen paper; the layout's sheet, filled whole here, is
// scaled to fit it and centred, with blank paper on the two other sides.
TEST_P(PaperTest, ScalesTheSheetToThePaperAndCentresIt) {
  const PaperCase& c = GetParam();
  const bool a3 = std::string(c.layout_paper) == "A3";
  const int32_t width = a3 ? 42000 : 29700, height = a3 ? 29700 : 21000;
  // Rewrites the fixture's layout with a green fill covering the whole sheet.
  std::ofstream(layout_) << "velmori-layout 1\npaper " << c.layout_paper << " landscape\n"
                         << "fill rect=0,0," << width << "," << height << " colour=00A000\n";
  ASSERT_EQ(engine_->CoSetPrinterDriver({.paper = c.paper}), 0);
  const fs::path pdf = OneSheet([](PrintEngine&) {});

  const PageSize size = PdfPageSize(pdf);
  EXPECT_NEAR(size.width, Pt(c.page_width), 0.1);
  EXPECT_NEAR(size.height, Pt(c.page_height), 0.1);

  const double scale = std::min(double(c.page_width) / width, double(c.page_height) / height);
  const int32_t left = static_cast<int32_t>((c.page_width - width * scale) / 2);
  const int32_t top = static_cast<int32_t>((c.page_height - height * scale) / 2);
  const auto green = [](Pixel p) { return p.r < 40 && p.g > 120 && p.b < 40; };
  const auto white = [](Pixel p) { return p.r > 240 && p.g > 240 && p.b > 240; };
  // The centre and both corners 400 units inside the scaled sheet must be green.
  EXPECT_TRUE(green(PixelAt(pdf, c.page_width / 2, c.page_height / 2)));
  EXPECT_TRUE(green(PixelAt(pdf, left + 400, top + 400)));
  EXPECT_TRUE(green(PixelAt(pdf, c.page_width - left - 400, c.page_height - top - 400)));
  // Margins are tested only when wider than 800 units, so the sample at half the margin is at
  // least 400 units from the sheet's edge. For 10 × 11 inch paper with an A4 layout, top ≈ (25400
  // − 19756) / 2 ≈ 2822, so top and bottom are tested.
  if (left > 800) {
    EXPECT_TRUE(white(PixelAt(pdf, left / 2, c.page_height / 2)));
    EXPECT_TRUE(white(PixelAt(pdf, c.page_width - left / 2, c.page_height / 2)));
  }
  if (top > 800) {
    EXPECT_TRUE(white(PixelAt(pdf, c.page_width / 2, top / 2)));
    EXPECT_TRUE(white(PixelAt(pdf, c.page_width / 2, c.page_height - top / 2)));
  }
  // The paper holds for that one job: the next one is the layout's size.
  const fs::path next = root_ / "next";
  fs::create_directory(next);
  // No CoSetPrinterDriver this time: CoTerm cleared the paper, so this page must have the layout's
  // own size.
  ASSERT_EQ(engine_->CoInit(next.string(), layout_.string(), "next"), 0);
  EXPECT_EQ(engine_->CoPrintForm(""), 0);
  ASSERT_EQ(engine_->CoTerm(), 0);
  const PageSize own = PdfPageSize(fs::directory_iterator(next)->path());
  EXPECT_NEAR(own.width, Pt(width), 0.1);
  EXPECT_NEAR(own.height, Pt(height), 0.1);
}

// Each layout is paired with a paper of similar shape; the last case enlarges an A4 layout by
// about 1.414 onto A3.
INSTANTIATE_TEST_SUITE_P(Papers, PaperTest,
                         ::testing::Values(PaperCase{Paper::kA3, "A3", 42000, 29700},
                                           PaperCase{Paper::kA4, "A4", 29700, 21000},
                                           PaperCase{Paper::kB4, "A3", 36400, 25700},
                                           PaperCase{Paper::kB5, "A4", 25700, 18200},
                                           PaperCase{Paper::k10x11Inch, "A4", 27940, 25400},
                                           PaperCase{Paper::k15x11Inch, "A3", 38100, 27940},
                                           PaperCase{Paper::kA3, "A4", 42000, 29700}));

// A job without sheets writes nothing and logs nothing, because CoTerm returns before delivery.
TEST_F(PrintEngineTest, JobWithoutSheetsPrintsNothing) {
  ASSERT_EQ(engine_->CoInit(out_.string(), layout_.string(), "empty"), 0);
  EXPECT_EQ(engine_->CoTerm(), 0);
  EXPECT_TRUE(Pdfs().empty());
  EXPECT_TRUE(log_.empty());
}

TEST_F(PrintEngineTest, JobsNeverReplaceEachOther) {
  SetNowForTest(MakeDateTime(2024, 1, 5, 8, 30, 0));
  for (int i = 0; i < 3; ++i) {
    // Same title and same fixed clock every time, so only the trailing number keeps the three
    // files apart.
    ASSERT_EQ(engine_->CoInit(out_.string(), layout_.string(), "週報"), 0);
    EXPECT_EQ(engine_->CoPrintForm(""), 0);
    EXPECT_EQ(engine_->CoPrintDataField("LEFT", "job " + std::to_string(i)), 0);
    ASSERT_EQ(engine_->CoTerm(), 0);
  }
  const auto files = Pdfs();
  ASSERT_EQ(files.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(files[i].filename(), "週報_20240105-083000_" + std::to_string(i + 1) + ".pdf");
    EXPECT_NE(PdfText(files[i]).find("job " + std::to_string(i)), std::string::npos);
  }
}

TEST_F(PrintEngineTest, UndeliveredJobIsLoggedAndAnswered) {
  ASSERT_EQ(engine_->CoInit(out_.string(), layout_.string(), "lost"), 0);
  EXPECT_EQ(engine_->CoPrintForm(""), 0);
  // The folder passes CoInit's check and then vanishes before delivery, so the failure shows up
  // only at CoTerm.
  fs::remove_all(out_);
  EXPECT_EQ(engine_->CoTerm(), kPrintNotDelivered);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("print job 'lost'"), std::string::npos) << log_[0];
  // The logged reason must name both the job and the missing folder.
  EXPECT_NE(log_[0].find(out_.string()), std::string::npos) << log_[0];
}

// A queue of the print server (a cups-pdf queue serves), when the machine
// has one set up and names it; the job is then really submitted.
TEST_F(PrintEngineTest, SubmitsToAPrintQueue) {
  // Runs only when the environment names a queue, because a real submission needs one set up.
  const char* queue = std::getenv("VELMORI_TEST_PRINT_QUEUE");
  if (!queue || !*queue) GTEST_SKIP() << "VELMORI_TEST_PRINT_QUEUE is not set";
  EXPECT_EQ(engine_->CoSetPrinterDriver({.paper = Paper::kA4}), 0);
  ASSERT_EQ(engine_->CoInit(queue, layout_.string(), "velmori queue test"), 0)
      << (log_.empty() ? "" : log_[0]);
  EXPECT_EQ(engine_->CoPrintForm(""), 0);
  EXPECT_EQ(engine_->CoPrintDataField("TITLE", "印刷キュー"), 0);
  EXPECT_EQ(engine_->CoTerm(), 0) << (log_.empty() ? "" : log_[0]);
  bool listed = false;
  // The queue used must be among the printers the print server lists.
  for (const PrinterInfo& p : ListPrinters()) listed = listed || p.name == queue;
  EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace velmori
