// The report sheet layouts shipped with the system, against what the
// report printers fill, measure and draw at fixed places; and each layout
// printed as the printers print a sheet: the heading, seal boxes, labels,
// item headings, values (the highest in red and the lowest in blue, drawn
// at their cells' rectangles), totals and the band of major items with its
// separators. With VELMORI_SAMPLE_SHEETS naming a folder, the printed PDFs
// are also left there to be looked at.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/print/print_engine_pdf.h"
#include "platform/print/print_layout.h"
#include "testsupport/temp_folder.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// The printers' fixed metrics of the major-item band, in layout units.
struct BandMetrics {
  // Column pitch and separator width, the band's top and bottom rules, the names' y, the width
  // added when one name spans all columns, the value font size (also the value cells' height), and
  // the offsets of the last group's span.
  int32_t pitch, line_width, top, bottom, text_y, single_extra, value_size, last_left, last_right;
};

// x of the band's first column on both papers.
constexpr int32_t kBandOriginX = 2195;
// A3: 15 columns of 2500 end at 2195 + 15 × 2500 = 39695.
constexpr BandMetrics kA3Band{2500, 20, 3710, 4300, 3780, 950, 425, 1200, 1300};
// A4: 15 columns of 1700 end at 2195 + 15 × 1700 = 27695.
constexpr BandMetrics kA4Band{1700, 8, 3100, 3590, 3230, 400, 280, 800, 900};

// A shipped layout file with its count of data rows, its paper and the title printed on its sample
// sheet.
struct Shipped {
  const char* file;
  int rows;
  PaperSize paper;
  const char* title;  // of the sample sheet
  const BandMetrics& band() const { return paper == PaperSize::kA3 ? kA3Band : kA4Band; }
  std::string stem() const { return fs::path(file).stem().string(); }
};

// Day, month, year and week layouts, each in A3 and A4, with 24, 31, 12 and 7 data rows.
const Shipped kShipped[] = {
    {"DFmt_A3.fed", 24, PaperSize::kA3, "日報（第１工場）"},
    {"DFmt_A4.fed", 24, PaperSize::kA4, "日報（第１工場）"},
    {"MFmt_A3.fed", 31, PaperSize::kA3, "月報（第１工場）"},
    {"MFmt_A4.fed", 31, PaperSize::kA4, "月報（第１工場）"},
    {"YFmt_A3.fed", 12, PaperSize::kA3, "年報（第１工場）"},
    {"YFmt_A4.fed", 12, PaperSize::kA4, "年報（第１工場）"},
    {"WFmt_A3.fed", 7, PaperSize::kA3, "週報（第１工場）"},
    {"WFmt_A4.fed", 7, PaperSize::kA4, "週報（第１工場）"},
};

// Cells holding numbers: per-row data and the total, average, maximum and minimum rows; rfind at
// position 0 tests a prefix.
bool IsValueCell(const std::string& name) {
  for (const char* prefix : {"DATA", "TOTAL_", "AVE_", "MAX_", "MIN_"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Strict comparisons: rectangles that only share an edge, as when a.right equals b.left, do not
// overlap.
bool Overlap(const FieldRect& a, const FieldRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// True when a horizontal rule of the layout runs at y over x0 .. x1.
bool RuledAt(const Layout& layout, int32_t y, int32_t x0, int32_t x1) {
  for (const LayoutLine& l : layout.lines) {
    // min and max accept a line drawn in either direction.
    if (l.y1 == y && l.y2 == y && std::min(l.x1, l.x2) <= x0 && std::max(l.x1, l.x2) >= x1) {
      return true;
    }
  }
  for (const LayoutBox& b : layout.boxes) {
    // A box's top or bottom edge counts as a rule too.
    if ((b.rect.top == y || b.rect.bottom == y) && b.rect.left <= x0 && b.rect.right >= x1) {
      return true;
    }
  }
  return false;
}

TEST(LayoutsTest, EveryLayoutHoldsEveryField) {
  for (const Shipped& s : kShipped) {
    SCOPED_TRACE(s.file);
    Layout layout;
    LayoutError error;
    ASSERT_TRUE(
        ReadLayoutFile(std::string(VELMORI_SOURCE_DIR "/layouts/") + s.file, &layout, &error))
        << error.ToString();
    EXPECT_EQ(layout.paper, s.paper);
    EXPECT_EQ(layout.orientation, PaperOrientation::kLandscape);
    const BandMetrics& m = s.band();

    // The names the printers fill; for the day layout that is 3 + 4 + 24 + 15 × (3 + 4 + 24) =
    // 496.
    std::vector<std::string> names = {"B_MIDASHI", "M_MIDASHI", "PAGE"};
    for (int j = 1; j <= 4; ++j) names.push_back("NAME" + std::to_string(j));
    for (int r = 1; r <= s.rows; ++r) names.push_back("LABEL" + std::to_string(r));
    for (int c = 1; c <= 15; ++c) {
      const std::string n = std::to_string(c);
      for (const char* p : {"M_KOMOKU", "S_KOMOKU", "TANI"}) names.push_back(p + n);
      for (const char* p : {"TOTAL_", "AVE_", "MAX_", "MIN_"}) names.push_back(p + n);
      for (int r = 1; r <= s.rows; ++r) names.push_back("DATA" + n + "_" + std::to_string(r));
    }
    for (const std::string& n : names) EXPECT_NE(layout.FindField(n), nullptr) << n;
    // With every name found, an equal count means the layout holds exactly these fields.
    EXPECT_EQ(layout.fields.size(), names.size()) << "fields beyond those the printers fill";

    // The band: columns from the band's origin at the band's pitch, the
    // band row ruled where the separators run, its names inside it.
    for (int c = 1; c <= 15; ++c) {
      const FieldRect& r = layout.FindField("M_KOMOKU" + std::to_string(c))->rect;
      // Column c starts (c - 1) pitches past the origin: A3 column 3 at 2195 + 2 × 2500 = 7195.
      EXPECT_EQ(r.left, kBandOriginX + (c - 1) * m.pitch) << c;
      EXPECT_EQ(r.right - r.left, m.pitch) << c;
      // The middle-item names sit just below the band's bottom rule.
      EXPECT_EQ(r.top, m.bottom) << c;
    }
    const int32_t right = kBandOriginX + 15 * m.pitch;
    EXPECT_TRUE(RuledAt(layout, m.top, kBandOriginX, right));
    EXPECT_TRUE(RuledAt(layout, m.bottom, kBandOriginX, right));
    // Band names end above the bottom rule: A3 gives 3780 + 425 = 4205, within 4300.
    EXPECT_LE(m.text_y + m.value_size, m.bottom);

    // Value cells are one line of the value size high, so a value drawn by
    // coordinates at the cell's rectangle covers the cell's own text.
    for (const LayoutField& f : layout.fields) {
      if (!IsValueCell(f.name)) continue;
      EXPECT_EQ(f.rect.bottom - f.rect.top, m.value_size) << f.name;
      EXPECT_EQ(f.style.size, m.value_size) << f.name;
      EXPECT_EQ(f.style.font, FontFace::kGothic) << f.name;
      EXPECT_EQ(f.style.align, TextAlign::kRight) << f.name;
      EXPECT_EQ(f.style.pad, 0) << f.name;
    }

    // Nothing overlaps: no two fields, and no seal box (five caption
    // heights below its caption) over another field or the band.
    std::vector<std::pair<std::string, FieldRect>> areas;
    for (const LayoutField& f : layout.fields) {
      FieldRect r = f.rect;
      // A seal caption's area is stretched by five caption heights, the box PrintSheet draws below
      // it.
      if (f.name.rfind("NAME", 0) == 0) r.bottom += 5 * (r.bottom - r.top);
      areas.emplace_back(f.name, r);
    }
    for (size_t i = 0; i < areas.size(); ++i) {
      for (size_t k = i + 1; k < areas.size(); ++k) {
        EXPECT_FALSE(Overlap(areas[i].second, areas[k].second))
            << areas[i].first << " / " << areas[k].first;
      }
    }
    for (int j = 1; j <= 4; ++j) {
      const FieldRect& r = layout.FindField("NAME" + std::to_string(j))->rect;
      // Every seal box ends above the band's top rule.
      EXPECT_LT(r.bottom + 5 * (r.bottom - r.top), m.top) << j;
    }
  }
}

// Sample contents: the row labels the printers write on each kind of sheet.
std::string Label(const std::string& layout, int r) {
  char text[32];
  if (layout[0] == 'D') {
    std::snprintf(text, sizeof text, "%02d:00", r);
  } else if (layout[0] == 'W') {
    static const char* const kDays[] = {"土", "日", "月", "火", "水", "木", "金"};
    // r = 1 gives 30 % 31 + 1 = 31 with 土; r = 2 wraps to 1 with 日.
    std::snprintf(text, sizeof text, "%d(%s)", (29 + r) % 31 + 1, kDays[(r - 1) % 7]);
  } else if (layout[0] == 'Y') {
    // r = 1 gives 4, r = 9 gives 12, r = 10 gives 1.
    std::snprintf(text, sizeof text, "%d", (r + 2) % 12 + 1);
  } else {
    std::snprintf(text, sizeof text, "%d", r);
  }
  return text;
}

// A plausible reading of column c in row r, as the sheet would show it.
double Reading(int c, int r) { return (c * 37 % 11 + 1) * (10.0 + ((r * 7 + c * 3) % 13)) * 1.7; }

// c % 3 picks 0, 1 or 2 decimals: column 2 has two, column 15 none, with its value scaled wide.
std::string Format(int c, double v) {
  char text[64];
  if (c == 15) v *= 12345.678;  // a wide number in the last column
  std::snprintf(text, sizeof text, c % 3 == 0 ? "%.0f" : c % 3 == 1 ? "%.1f" : "%.2f", v);
  return text;
}

// The band as the report printers draw it from the middle-item fields.
void DrawBand(PrintEngine& e, const std::vector<std::string>& names, const BandMetrics& m) {
  const auto left_of = [&](int c) {
    FieldRect r;
    EXPECT_EQ(e.CoGetFieldInfo(1, "M_KOMOKU" + std::to_string(c), &r), 0);
    return r.left;
  };
  // start is the run's first column index, count its length, done the width already covered from
  // the origin.
  int start = 0, count = 1;
  int32_t done = 0;
  for (int i = 1; i < 15; ++i) {
    if (names[i] == names[start]) {
      ++count;
      continue;
    }
    // With PrintSheet's names the first run spans columns 1 to 5, so w = left_of(6) - left_of(1),
    // five pitches.
    const int32_t x = left_of(start + 1), w = left_of(start + count + 1) - x;
    EXPECT_EQ(e.CoSetLong(PrintProperty::kColour, 0), 0);
    EXPECT_EQ(e.CoSetLine(LineStyle::kSolid, m.line_width), 0);
    // The separator stands at the origin plus the widths of every run so far.
    EXPECT_EQ(e.CoPrintLine(kBandOriginX + done + w, m.top, kBandOriginX + done + w, m.bottom), 0);
    EXPECT_EQ(e.CoSetFont({.width = m.value_size, .height = m.value_size}), 0);
    // An empty name draws only its separator.
    if (!names[start].empty()) {
      EXPECT_EQ(e.CoPrintText(x, m.text_y, w, 1, TextAlign::kCentre, names[start]), 0);
    }
    done += w;
    start += count;
    count = 1;
  }
  // When the last run is the only one it starts at column 1 and w is column 15's left plus
  // single_extra; otherwise its left moves by last_left and it ends last_right past column 15's
  // left.
  int32_t x = left_of(start + 1), w = left_of(15) + m.single_extra;
  if (start != 0) {
    x += m.last_left;
    w = left_of(15) + m.last_right - x;
  }
  EXPECT_EQ(e.CoSetLong(PrintProperty::kColour, 0), 0);
  EXPECT_EQ(e.CoSetFont({.width = m.value_size, .height = m.value_size}), 0);
  if (!names[start].empty()) {
    EXPECT_EQ(e.CoPrintText(x, m.text_y, w, 1, TextAlign::kCentre, names[start]), 0);
  }
}

// Prints one sheet: heading fields, four seal captions with boxes, row labels, then for each
// column its names, values and summary rows, and the band last, before CoPrintOut.
void PrintSheet(PrintEngine& e, const Shipped& s) {
  EXPECT_EQ(e.CoPrintForm(""), 0);
  EXPECT_EQ(e.CoSetLong(PrintProperty::kEngineOwn, 1), 0);
  EXPECT_EQ(e.CoPrintDataField("B_MIDASHI", s.title), 0);
  EXPECT_EQ(e.CoPrintDataField("M_MIDASHI", "2024年 1月 5日 金曜日 天候（        ）"), 0);
  EXPECT_EQ(e.CoPrintDataField("PAGE", "1/3"), 0);
  EXPECT_EQ(e.CoSetLong(PrintProperty::kColour, 0), 0);
  EXPECT_EQ(e.CoSetLine(LineStyle::kSolid, 10), 0);
  EXPECT_EQ(e.CoSetPattern(1), 0);
  static const char* const kSeals[] = {"担当", "係長", "課長", "工場長"};
  // Seals run from 工場長 at NAME4 down to 担当 at NAME1; each caption gets a box five caption heights
  // deeper and a rule under the caption.
  for (int j = 4; j >= 1; --j) {
    const std::string field = "NAME" + std::to_string(j);
    EXPECT_EQ(e.CoPrintDataField(field, kSeals[j - 1]), 0);
    FieldRect r;
    EXPECT_EQ(e.CoGetFieldInfo(1, field, &r), 0);
    EXPECT_EQ(e.CoPrintBox(r.left, r.top, r.right, r.bottom + 5 * (r.bottom - r.top), 0), 0);
    EXPECT_EQ(e.CoPrintLine(r.left, r.bottom, r.right, r.bottom), 0);
  }
  for (int r = 1; r <= s.rows; ++r) {
    EXPECT_EQ(e.CoPrintDataField("LABEL" + std::to_string(r), Label(s.file, r)), 0);
  }

  static const char* const kMiddle[] = {"主蒸気流量", "給水温度",   "主蒸気圧力", "燃料流量",
                                        "排ガス温度", "発電電力量", "所内電力",   "復水器真空度",
                                        "冷却水温度", "運転時間",   "流入水量",   "放流水量",
                                        "pH",         "濁度",       "累計流量"};
  static const char* const kUnits[] = {"t/h", "℃", "MPa", "m3/h", "℃", "kWh", "kWh", "kPa",
                                       "℃",   "h", "m3",  "m3",   "",  "度",  "m3"};
  // Columns 1 to 5, 6 to 10 and 11 to 12 share a major item and 13 to 15 have none; DrawBand never
  // reads the 16th entry.
  std::vector<std::string> majors(16);
  for (int c = 1; c <= 15; ++c) {
    const std::string n = std::to_string(c);
    majors[c - 1] = c <= 5 ? "1号ボイラ" : c <= 10 ? "タービン発電機" : c <= 12 ? "排水処理" : "";
    EXPECT_EQ(e.CoPrintDataField("M_KOMOKU" + n, kMiddle[c - 1]), 0);
    EXPECT_EQ(e.CoPrintDataField("S_KOMOKU" + n, c % 2 ? "A系" : "B系"), 0);
    EXPECT_EQ(e.CoPrintDataField("TANI" + n, kUnits[c - 1]), 0);
    // Every reading is at least 17, so the first one replaces both starting bounds.
    double high = -1, low = 1e300, sum = 0;
    for (int r = 1; r <= s.rows; ++r) {
      high = std::max(high, Reading(c, r));
      low = std::min(low, Reading(c, r));
      sum += Reading(c, r);
    }
    const int32_t size = s.band().value_size;
    for (int r = 1; r <= s.rows; ++r) {
      const std::string cell = "DATA" + n + "_" + std::to_string(r);
      const double v = Reading(c, r);
      // Extremes are drawn by coordinates at the cell's rectangle so they carry their own colour:
      // 0x0000FF for the high, red, and 0xFF0000 for the low, blue.
      if (v == high || v == low) {
        FieldRect rect;
        EXPECT_EQ(e.CoGetFieldInfo(1, cell, &rect), 0);
        EXPECT_EQ(e.CoSetLong(PrintProperty::kColour, v == high ? 0x0000FF : 0xFF0000), 0);
        EXPECT_EQ(e.CoSetFont({.width = size, .height = size}), 0);
        EXPECT_EQ(e.CoPrintText(rect.left, rect.top, rect.right - rect.left, 1, TextAlign::kRight,
                                Format(c, v)),
                  0);
      } else {
        EXPECT_EQ(e.CoPrintDataField(cell, Format(c, v)), 0);
      }
    }
    EXPECT_EQ(e.CoPrintDataField("TOTAL_" + n, Format(c, sum)), 0);
    // Averaged over the layout's row count.
    EXPECT_EQ(e.CoPrintDataField("AVE_" + n, Format(c, sum / s.rows)), 0);
    EXPECT_EQ(e.CoPrintDataField("MAX_" + n, Format(c, high)), 0);
    EXPECT_EQ(e.CoPrintDataField("MIN_" + n, Format(c, low)), 0);
  }
  DrawBand(e, majors, s.band());
  EXPECT_EQ(e.CoPrintOut(), 0);
}

TEST(LayoutsTest, EveryLayoutPrintsAFullSheet) {
  const test::TempFolder temp("layouts_test");
  const fs::path& out = temp.folder();
  // When set and non-empty, the printed PDFs are copied there.
  const char* keep = std::getenv("VELMORI_SAMPLE_SHEETS");

  for (const Shipped& s : kShipped) {
    SCOPED_TRACE(s.file);
    std::vector<std::string> log;
    auto engine = CreatePrintEngine([&](const std::string& m) { log.push_back(m); });
    // One folder per layout, so the first entry read from it below is this sheet's PDF.
    const fs::path folder = out / s.stem();
    fs::create_directory(folder);
    EXPECT_EQ(
        engine->CoSetPrinterDriver({.paper = s.paper == PaperSize::kA3 ? Paper::kA3 : Paper::kA4}),
        0);
    ASSERT_EQ(engine->CoInit(folder.string(), VELMORI_SOURCE_DIR "/layouts/" + std::string(s.file),
                             s.stem()),
              0)
        << (log.empty() ? "" : log[0]);
    PrintSheet(*engine, s);
    ASSERT_EQ(engine->CoTerm(), 0) << (log.empty() ? "" : log[0]);

    const fs::path pdf = fs::directory_iterator(folder)->path();
    // pdftotext writes the text to standard output, and 2>&1 adds its error text to what is read.
    FILE* p = popen(("pdftotext -layout '" + pdf.string() + "' - 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
    pclose(p);
    // PrintSheet never writes 合計, so finding it shows the layout's own text printed; the others
    // check the heading, a seal, the band, the last label and a value.
    for (const std::string& expected :
         {std::string(s.title), std::string("工場長"), std::string("タービン発電機"),
          std::string("合計"), Label(s.file, s.rows), Format(2, Reading(2, s.rows))}) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    if (keep && *keep) {
      fs::create_directories(keep);
      fs::copy_file(pdf, fs::path(keep) / (s.stem() + ".pdf"),
                    fs::copy_options::overwrite_existing);
    }
  }
}

}  // namespace
}  // namespace velmori
