#ifndef VELMORI_PLATFORM_PRINT_ENGINE_H_
#define VELMORI_PLATFORM_PRINT_ENGINE_H_

// The report print engine: a job per printer call, a sheet per
// CoPrintForm .. CoPrintOut, filled from a layout file whose named fields
// carry their own rectangle, font, alignment and colour. The routines keep
// the names and the argument order the report printers have always used;
// every one returns 0 or an error number. Coordinates are in the layout
// file's units (0.01 mm).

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

class PrintEngine {
 public:
  virtual ~PrintEngine() = default;

  // Paper set-up for the next job: orientation 2 is landscape, paper 8 is
  // A3, 9 A4, 12 B4 and 13 B5 (the Japanese B sizes), 45 10 x 11 inch and
  // 46 15 x 11 inch, as the printer-settings record numbers them.
  virtual int32_t CoSetPrinterDriver(int32_t fields, int32_t orientation, int32_t paper,
                                     int32_t length, int32_t width, int32_t scale,
                                     int32_t copies, int32_t default_source, int32_t quality,
                                     int32_t color, int32_t duplex, int32_t y_resolution,
                                     int32_t truetype) = 0;
  // Starts a job on `printer` (a print queue name, or an absolute folder
  // that receives each job as a PDF file) with the layout file at
  // `layout_path`. Not 0: the job could not start; nothing is printed.
  virtual int32_t CoInit(const std::string& printer, const std::string& layout_path,
                         const std::string& job_title) = 0;
  virtual int32_t CoPrintForm(const std::string& form) = 0;
  // Property 5: the engine's own setting; property 10: the colour
  // (0x00BBGGRR) of lines, boxes and CoPrintText texts drawn after it.
  virtual int32_t CoSetLong(int32_t property, int32_t value) = 0;
  // The text in the named field, in the field's own font, colour and
  // alignment. An unknown field is ignored (the result says so).
  virtual int32_t CoPrintDataField(const std::string& field, const std::string& text) = 0;
  virtual int32_t CoSetLine(int32_t style, int32_t width) = 0;
  virtual int32_t CoSetPattern(int32_t pattern) = 0;
  virtual int32_t CoGetFieldInfo(int32_t kind, const std::string& field, FieldRect* rect) = 0;
  virtual int32_t CoPrintBox(int32_t left, int32_t top, int32_t right, int32_t bottom,
                             int32_t fill) = 0;
  virtual int32_t CoPrintLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual int32_t CoSetFont(int32_t width, int32_t height, int32_t a, int32_t b, int32_t c) = 0;
  // Alignment 2: right, 3: centred, within left .. left + width.
  virtual int32_t CoPrintText(int32_t left, int32_t top, int32_t width, int32_t lines,
                              int32_t alignment, const std::string& text) = 0;
  // Ends the sheet.
  virtual int32_t CoPrintOut() = 0;
  // Ends the job: the sheets are rendered and handed to the printer.
  virtual int32_t CoTerm() = 0;
};

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PRINT_ENGINE_H_
