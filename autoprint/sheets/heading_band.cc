#include "autoprint/sheets/heading_band.h"

#include <cstdint>

namespace velmori {
namespace {

constexpr int kBandColumns = kItemColumns;

}  // namespace

void DrawHeadingBand(SheetCanvas& canvas, const MajorItemNames& names) {
  PrintEngine& engine = canvas.engine;
  const LayoutMetrics& m = canvas.metrics;
  auto left_edge = [&](int column) {
    return canvas.Measure("M_KOMOKU" + std::to_string(column)).left;
  };

  // The open group: its first column index, its size, and the widths of
  // the groups closed before it.
  int start = 0;
  int size = 1;
  int32_t done = 0;
  for (int i = 1; i < kBandColumns; ++i) {
    if (names[i] == names[start]) {
      ++size;
      continue;
    }
    const int32_t x = left_edge(start + 1);
    const int32_t w = left_edge(start + size + 1) - x;
    // Widths add up, so each separator falls where the next group's first
    // field begins, measured from BandOriginX.
    const int32_t separator = m.BandOriginX + done + w;
    PassOn(engine.CoSetLong(PrintProperty::kColour, kBlack));
    PassOn(engine.CoSetLine(LineStyle::kSolid, m.BandLineWidth));
    PassOn(engine.CoPrintLine(separator, m.BandTop, separator, m.BandBottom));
    canvas.SetValueFont();
    if (!names[start].empty()) {
      PassOn(engine.CoPrintText(x, m.BandTextY, w, 1, TextAlign::kCentre, names[start]));
    }
    done += w;
    start += size;
    size = 1;
  }

  // The last group reaches past the left edge of M_KOMOKU15, so its box is
  // set by the paper's offsets rather than by a next field.
  const std::string& name = names[start];
  if (start == 0) {
    const int32_t x = left_edge(1);
    const int32_t w = left_edge(kBandColumns) + m.SingleGroupExtra;
    if (name.empty()) return;
    PassOn(engine.CoSetLong(PrintProperty::kColour, kBlack));
    canvas.SetValueFont();
    PassOn(engine.CoPrintText(x, m.BandTextY, w, 1, TextAlign::kCentre, name));
    return;
  }
  const int32_t x = left_edge(start + 1) + m.LastGroupLeftOffset;
  const int32_t w = left_edge(kBandColumns) + m.LastGroupRightOffset - x;
  PassOn(engine.CoSetLong(PrintProperty::kColour, kBlack));
  canvas.SetValueFont();
  if (!name.empty()) PassOn(engine.CoPrintText(x, m.BandTextY, w, 1, TextAlign::kCentre, name));
}

}  // namespace velmori
