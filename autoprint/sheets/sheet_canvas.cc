/*
 * Maps a [Print] Size string to the layout measures of an A3 or A4 layout, and to which layout and
 * engine paper that size uses. Each lookup needs an exact match and answers nullopt for anything
 * else.
 */
#include "autoprint/sheets/sheet_canvas.h"

namespace velmori {

std::optional<LayoutMetrics> LayoutMetricsFor(std::string_view paper_size) {
  if (paper_size == "A3") return LayoutMetrics{20, 3710, 4300, 2195, 3780, 950, 425, 1200, 1300};
  if (paper_size == "A4") return LayoutMetrics{8, 3100, 3590, 2195, 3230, 400, 280, 800, 900};
  return std::nullopt;
}

std::optional<SheetPaper> SheetPaperFor(std::string_view paper_size) {
  // Every layout_paper here is "A3" or "A4", so LayoutMetricsFor always answers for it; SheetFrame
  // relies on this when it dereferences that result.
  static constexpr struct {
    const char* size;
    SheetPaper paper;
  } kPapers[] = {{"A3", {"A3", Paper::kA3}},        {"A4", {"A4", Paper::kA4}},
                 {"B4", {"A3", Paper::kB4}},        {"B5", {"A4", Paper::kB5}},
                 {"15", {"A3", Paper::k15x11Inch}}, {"10", {"A4", Paper::k10x11Inch}}};
  for (const auto& p : kPapers) {
    if (paper_size == p.size) return p.paper;
  }
  return std::nullopt;
}

}  // namespace velmori
