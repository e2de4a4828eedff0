#ifndef VELMORI_AUTOPRINT_SHEETS_SHEET_CANVAS_H_
#define VELMORI_AUTOPRINT_SHEETS_SHEET_CANVAS_H_

// What the sheet printers draw with: the print engine, the measures of the
// paper's layouts and the one field rectangle every measurement fills.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/print/print_engine.h"

namespace velmori {

// Colours of lines, boxes and drawn texts, as 0x00BBGGRR.
inline constexpr int32_t kBlack = 0x000000;
inline constexpr int32_t kRed = 0x0000FF;
inline constexpr int32_t kBlue = 0xFF0000;

// Where the band of major-item names lies on the layouts of a paper size,
// and the size of every text drawn by coordinates. Layout units.
struct LayoutMetrics {
  int32_t BandLineWidth = 0;
  int32_t BandTop = 0;
  int32_t BandBottom = 0;
  int32_t BandOriginX = 0;
  int32_t BandTextY = 0;
  int32_t SingleGroupExtra = 0;
  int32_t ValueFontSize = 0;
  int32_t LastGroupLeftOffset = 0;
  int32_t LastGroupRightOffset = 0;
};

// The metrics of "A3" or "A4" (exactly so, upper case); nullopt for any
// other paper, for which there are no layouts.
std::optional<LayoutMetrics> LayoutMetricsFor(std::string_view paper_size);

// What a [Print] Size prints on: the layouts ("A3" or "A4") and the paper.
// B4 and "15" (15 x 11 inch continuous paper) print the A3 layouts, B5 and
// "10" (10 x 11 inch) the A4 ones, which the engine scales to the paper.
struct SheetPaper {
  const char* layout_paper;
  Paper paper;
};

// nullopt for a size not among "A3", "A4", "B4", "B5", "15" and "10"
// (exactly so, upper case).
std::optional<SheetPaper> SheetPaperFor(std::string_view paper_size);

// A routine's result that the sheet printers pass on: a sheet prints
// whatever one of its parts answers. A field the layout lacks stays as the
// layout draws it, and its measure keeps the rectangle before it; a line,
// box or text off the sheet is left out. Only a job that does not start or
// is not delivered fails the run (SheetFrame).
inline void PassOn(int32_t /*result*/) {}

struct SheetCanvas {
  PrintEngine& engine;
  const LayoutMetrics& metrics;
  // Every measurement writes here; a field the layout lacks leaves the
  // previous measurement in place, as the engine reports nothing into it.
  FieldRect rect;

  const FieldRect& Measure(const std::string& field) {
    PassOn(engine.CoGetFieldInfo(1, field, &rect));
    return rect;
  }

  // A text right-aligned in the box of a layout field, in `colour` and the
  // value font: a value that must stand out from the field's own style.
  void DrawInField(const std::string& field, int32_t colour, const std::string& text) {
    const FieldRect r = Measure(field);
    PassOn(engine.CoSetLong(PrintProperty::kColour, colour));
    SetValueFont();
    PassOn(engine.CoPrintText(r.left, r.top, r.right - r.left, 1, TextAlign::kRight, text));
  }

  void SetValueFont() {
    PassOn(engine.CoSetFont({.width = metrics.ValueFontSize, .height = metrics.ValueFontSize}));
  }
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_SHEETS_SHEET_CANVAS_H_
