#ifndef VELMORI_PLATFORM_PRINT_ENGINE_PDF_H_
#define VELMORI_PLATFORM_PRINT_ENGINE_PDF_H_

// The print engine of the system: each job becomes a PDF document drawn
// with cairo and Pango, one page per sheet, which CoTerm hands to the
// print queue named by the printer setting or, when that setting is an
// absolute folder path, writes into that folder as a PDF file.
//
// What the routines do beyond PrintEngine's own description:
// - CoSetPrinterDriver: the paper and the copies are the queue's media
//   and copies for the next job, and its pages that paper, turned as the
//   layout is read (whatever the orientation says): the layout's sheet is
//   scaled to fit and centred on it. A paper outside the enumeration or
//   copies outside 0 .. 999 give kPrintBadArgument and leave the media to
//   the queue and the pages the layout's size. The source is the queue's.
// - CoInit: refuses (and nothing is printed) an empty layout path, a
//   layout file that is missing or not a valid layout, a folder that is
//   missing or cannot be written, a queue that the print server does not
//   know. A second CoInit before CoTerm is refused.
// - CoPrintForm: a sheet begins with the layout's fills, lines, boxes and
//   texts; a sheet still open is ended first.
// - Colour (CoSetLong kColour), line (CoSetLine), pattern (CoSetPattern) and
//   font size (CoSetFont) hold for the whole job until set again; a job
//   starts in black, solid lines 10 wide, pattern 1 and size 300.
// - CoSetLine: width 0 draws the thinnest line the printer can. A style
//   outside the enumeration gives kPrintBadArgument, as does an
//   alignment outside it for CoPrintText.
// - CoSetPattern: 0 fills boxes solid in the current colour, 1 leaves them
//   empty.
// - CoPrintBox: fill 0 draws the outline, with the interior as the
//   pattern says; any other fill value paints the interior solid and draws
//   no outline.
// - CoSetFont: the height is the text size (the width is accepted and
//   not used).
// - CoPrintText: the box is `lines` text sizes high; texts drawn by
//   coordinates are gothic. A text drawn at a field's rectangle in the
//   field's size lands where the field would print it.
// - Texts too long for their box are condensed or shrunk, never cut or
//   spilled over the box.
// - CoTerm: ends an open sheet; a job without sheets prints nothing. A job
//   that cannot be delivered is logged through the error sink and answered
//   with kPrintNotDelivered. An engine destroyed with a job still open
//   prints nothing of it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/print/print_engine.h"

namespace velmori {

// Results of the engine's routines besides 0.
constexpr int32_t kPrintNoJob = 701;         // no job started, or no sheet begun
constexpr int32_t kPrintNoLayoutPath = 702;  // CoInit without a layout path
constexpr int32_t kPrintNoLayout = 703;      // the layout file is missing or unreadable
constexpr int32_t kPrintBadLayout = 704;     // the layout file is not a valid layout
constexpr int32_t kPrintNoPrinter = 705;     // the queue or folder cannot take the job
constexpr int32_t kPrintJobOpen = 706;       // CoInit while a job is open
constexpr int32_t kPrintNoField = 707;       // the layout has no field of that name
constexpr int32_t kPrintBadArgument = 708;   // an argument outside what the routine takes
constexpr int32_t kPrintNotDelivered = 709;  // the job could not be drawn, written or sent

// Receives one line for every job that fails: why CoInit refused it, or why
// CoTerm could not deliver it. The engine cannot see the program's error
// log; the program passes a sink that writes there.
using PrintErrorSink = std::function<void(const std::string& message)>;

// Without a sink the messages go to standard error.
std::unique_ptr<PrintEngine> CreatePrintEngine(PrintErrorSink sink = nullptr);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PRINT_ENGINE_PDF_H_
