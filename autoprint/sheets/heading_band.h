#ifndef VELMORI_AUTOPRINT_SHEETS_HEADING_BAND_H_
#define VELMORI_AUTOPRINT_SHEETS_HEADING_BAND_H_

// The band above the middle-item headings: adjacent columns with the same
// major item form a group, with a separator at its right end and its name
// centred over it.

#include <array>
#include <string>

#include "autoprint/report_page.h"
#include "autoprint/sheets/sheet_canvas.h"

namespace velmori {

// The major-item name of each column, at column - 1; "" where a column has
// no item or its major item was not found. Columns 1 to 15 form the band.
using MajorItemNames = std::array<std::string, kItemColumns>;

// Draws the band of one sheet from the left edges of M_KOMOKU1 to
// M_KOMOKU15. Only equal neighbours merge; empty names form groups like
// any other, with a separator and no text. The last group has no
// separator, and its name box is placed by the paper's offsets.
void DrawHeadingBand(SheetCanvas& canvas, const MajorItemNames& names);

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_SHEETS_HEADING_BAND_H_
