#ifndef VELMORI_PLATFORM_PRINT_TEXT_H_
#define VELMORI_PLATFORM_PRINT_TEXT_H_

// Texts on a sheet: one line in a box, in the user units of the cairo
// context (0.01 mm on a sheet).

#include <cairo.h>
#include <pango/pango.h>

#include <string>
#include <string_view>

#include "platform/print/print_layout.h"

namespace velmori {

// Lays out texts for one cairo context. The hinting of glyph metrics is
// off, so a text measures the same wherever it is drawn and a text drawn
// twice at the same box covers itself exactly.
class TextPainter {
 public:
  explicit TextPainter(cairo_t* cr);
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // Draws `text` on one line, centred vertically in the box, aligned as
  // `style` says within the box less `style.pad` at both sides. A text too
  // wide for that room is first condensed, then also made smaller, so that
  // it never leaves the box. Line breaks and other control characters
  // print as blanks, invalid UTF-8 as replacement characters.
  void Draw(const FieldRect& box, const TextStyle& style, std::string_view text);

 private:
  cairo_t* cr_;
  PangoContext* context_;
};

// The text as one printable line: valid UTF-8, control characters as
// blanks, at most `max_bytes` bytes, cut between characters.
std::string PrintableLine(std::string_view text, size_t max_bytes = 1024);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PRINT_TEXT_H_
