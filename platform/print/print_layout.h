#ifndef VELMORI_PLATFORM_PRINT_LAYOUT_H_
#define VELMORI_PLATFORM_PRINT_LAYOUT_H_

// Layout files of the print engine (".fed"): the fixed drawing of a sheet
// and its named fields, as text that a person can read and a program can
// write. docs/layout-format.md holds the same description with examples.
//
// The file is UTF-8 (a leading byte-order mark is skipped), one statement
// per line, LF or CR LF line ends. Blank lines and lines whose first
// non-blank character is '#' are ignored. Every length and coordinate is
// an integer in 0.01 mm; x runs to the right and y down from the top left
// corner of the sheet as it is read.
//
//   velmori-layout 1                     first statement: format and version
//   paper A3 landscape                   A3 | A4, landscape | portrait; once,
//                                        before any drawing or field
//   fill  rect=L,T,R,B colour=RRGGBB     a shaded area
//   line  from=X,Y to=X,Y width=W [style=solid|dash|dot] [colour=RRGGBB]
//   box   rect=L,T,R,B width=W [style=...] [colour=RRGGBB]    an outline
//   text  rect=L,T,R,B font=F size=S align=A [colour=..] [pad=P] value="..."
//   field NAME rect=L,T,R,B font=F size=S align=A [colour=..] [pad=P]
//
// - rect: left, top, right and bottom, left < right and top < bottom, all
//   on the sheet; from/to: points on the sheet.
// - font: gothic | mincho; size: the em height, 50 to 5000; align: left |
//   centre | right (the text is always centred vertically in its rect);
//   pad: a blank kept at both sides of the text inside the rect, 0 to 1000.
// - width: line width, 1 to 500; colour: six hexadecimal digits red,
//   green, blue (default 000000, black).
// - value: a text in double quotes, \" and \\ inside it; at most 256
//   bytes, no control characters.
// - NAME: letters, digits and '_', 1 to 32 characters, unique, compared
//   exactly. Only fields can be filled at print time.
// Every statement's attributes are given once each, in any order; an
// unknown statement or attribute is an error. Drawing order on a sheet:
// fills, then lines and boxes, then texts, whatever their order in the file.
//
// Reading is strict and bounded (file size, line length, item count), so a
// damaged file is refused with the number of the first wrong line rather
// than printed wrong.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/print/print_engine.h"

namespace velmori {

enum class PaperSize { kA3, kA4 };
enum class PaperOrientation { kLandscape, kPortrait };
enum class FontFace { kGothic, kMincho };

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(Rgb, Rgb) = default;
};

struct TextStyle {
  FontFace font = FontFace::kGothic;
  int32_t size = 0;
  TextAlign align = TextAlign::kLeft;
  Rgb colour;
  int32_t pad = 0;
};

struct LayoutFill {
  FieldRect rect;
  Rgb colour;
};

struct LayoutLine {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t width = 0;
  LineStyle style = LineStyle::kSolid;
  Rgb colour;
};

struct LayoutBox {
  FieldRect rect;
  int32_t width = 0;
  LineStyle style = LineStyle::kSolid;
  Rgb colour;
};

struct LayoutText {
  FieldRect rect;
  TextStyle style;
  std::string value;
};

struct LayoutField {
  std::string name;
  FieldRect rect;
  TextStyle style;
};

struct Layout {
  PaperSize paper = PaperSize::kA4;
  PaperOrientation orientation = PaperOrientation::kLandscape;
  int32_t width = 0;  // of the sheet as it is read, 0.01 mm
  int32_t height = 0;
  std::vector<LayoutFill> fills;
  std::vector<LayoutLine> lines;
  std::vector<LayoutBox> boxes;
  std::vector<LayoutText> texts;
  std::vector<LayoutField> fields;

  // nullptr when the layout has no field of that name.
  const LayoutField* FindField(std::string_view name) const;

 private:
  friend class LayoutParser;
  std::unordered_map<std::string, size_t> field_index_;
};

// Where and why a layout was refused; line 0 when the fault is the file's
// as a whole (unreadable, too large, no paper statement).
struct LayoutError {
  int line = 0;
  std::string message;
  std::string ToString() const;  // "line 12: ..." or the message alone
};

// Limits that keep a damaged or hostile file from exhausting the program.
constexpr size_t kMaxLayoutFileBytes = 4 << 20;
constexpr size_t kMaxLayoutLineBytes = 4096;
constexpr size_t kMaxLayoutItems = 50000;
constexpr size_t kMaxLayoutTextBytes = 256;

// False, with `error` set and `layout` unspecified, when the text is not a
// valid layout.
bool ParseLayout(std::string_view text, Layout* layout, LayoutError* error);
bool ReadLayoutFile(const std::filesystem::path& path, Layout* layout, LayoutError* error);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PRINT_LAYOUT_H_
