#ifndef VELMORI_PLATFORM_PRINT_ENGINE_H_
#define VELMORI_PLATFORM_PRINT_ENGINE_H_

// The report print engine: a job per printer call, a sheet per
// CoPrintForm .. CoPrintOut, filled from a layout file whose named fields
// carry their own rectangle, font, alignment and colour. The routines keep
// the names the report printers have always used, the paper, font,
// properties, alignment and line style typed; every one returns 0 or one
// of the engine's kPrint... results (print_engine_pdf.h: no job or sheet
// open, no such field, an argument outside what it takes, a job that
// could not start or be delivered), which a caller acts on or passes on
// where it says why.
// Coordinates are in the layout file's units (0.01 mm).

#include <cstdint>
#include <memory>
#include <string>

namespace velmori {

struct FieldRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// The papers a job prints on, numbered as the printer-settings record
// numbers them: the Japanese B sizes, 10 x 11 and 15 x 11 inch continuous
// paper besides A3 and A4.
enum class Paper : int32_t {
  kA3 = 8,
  kA4 = 9,
  kB4 = 12,
  kB5 = 13,
  k10x11Inch = 45,
  k15x11Inch = 46,
};

enum class Orientation : int32_t { kPortrait = 1, kLandscape = 2 };

// Where the printer takes its paper from: its own first tray.
enum class PaperSource : int32_t { kPrinterOwn = 256 };

// The printer settings of the next job.
struct PrinterSetup {
  Orientation orientation = Orientation::kLandscape;
  Paper paper = Paper::kA4;
  PaperSource source = PaperSource::kPrinterOwn;
  int32_t copies = 0;  // 0: as many as the printer is set to
};

// The font of the texts drawn by coordinates.
struct PrintFont {
  int32_t width = 0;
  int32_t height = 0;
};

// How a text lies across its box: a text drawn by coordinates, and a text
// or field of a layout file.
enum class TextAlign : int32_t { kLeft = 1, kRight = 2, kCentre = 3 };

// How lines and box outlines are drawn: by CoSetLine, and in a layout file.
enum class LineStyle : int32_t { kSolid = 0, kDash = 1, kDot = 2 };

// The engine's settings that CoSetLong sets.
enum class PrintProperty : int32_t {
  kEngineOwn = 5,  // the engine's own setting
  kColour = 10,    // 0x00BBGGRR, of lines, boxes and CoPrintText texts drawn after it
};

class PrintEngine {
 public:
  virtual ~PrintEngine() = default;

  // Paper set-up for the next job.
  [[nodiscard]] virtual int32_t CoSetPrinterDriver(const PrinterSetup& setup) = 0;
  // Starts a job on `printer` (a print queue name, or an absolute folder
  // that receives each job as a PDF file) with the layout file at
  // `layout_path`. Not 0: the job could not start (no layout, no printer,
  // a job still open, or no PDF to draw into); nothing is printed.
  [[nodiscard]] virtual int32_t CoInit(const std::string& printer, const std::string& layout_path,
                                       const std::string& job_title) = 0;
  [[nodiscard]] virtual int32_t CoPrintForm(const std::string& form) = 0;
  [[nodiscard]] virtual int32_t CoSetLong(PrintProperty property, int32_t value) = 0;
  // The text in the named field, in the field's own font, colour and
  // alignment. An unknown field is ignored: the result is kPrintNoField.
  [[nodiscard]] virtual int32_t CoPrintDataField(const std::string& field,
                                                 const std::string& text) = 0;
  [[nodiscard]] virtual int32_t CoSetLine(LineStyle style, int32_t width) = 0;
  [[nodiscard]] virtual int32_t CoSetPattern(int32_t pattern) = 0;
  [[nodiscard]] virtual int32_t CoGetFieldInfo(int32_t kind, const std::string& field,
                                               FieldRect* rect) = 0;
  [[nodiscard]] virtual int32_t CoPrintBox(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                           int32_t fill) = 0;
  [[nodiscard]] virtual int32_t CoPrintLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  [[nodiscard]] virtual int32_t CoSetFont(const PrintFont& font) = 0;
  // The text aligned within left .. left + width.
  [[nodiscard]] virtual int32_t CoPrintText(int32_t left, int32_t top, int32_t width, int32_t lines,
                                            TextAlign alignment, const std::string& text) = 0;
  // Ends the sheet.
  [[nodiscard]] virtual int32_t CoPrintOut() = 0;
  // Ends the job: the sheets are rendered and handed to the printer;
  // kPrintNotDelivered when they could not be.
  [[nodiscard]] virtual int32_t CoTerm() = 0;
};

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PRINT_ENGINE_H_
