/*
 * Draws one-line texts onto a cairo context with Pango. PrintableLine first makes the text valid,
 * blank for controls and bounded in length. A TextPainter owns one Pango context made for its
 * cairo context with metric hinting off. Draw measures the line, derives width and height scales
 * that fit it into the box less its padding, then places and paints it inside a saved cairo state.
 */
#include "platform/print/print_text.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace velmori {
namespace {

// Below this a too-wide text is made smaller as well as narrower: glyphs
// condensed further are no longer read easily.
constexpr double kMinCondense = 0.6;

// Any face other than mincho gets the gothic family.
const char* FamilyOf(FontFace face) {
  return face == FontFace::kMincho ? "IPAexMincho" : "IPAexGothic";
}

}  // namespace

std::string PrintableLine(std::string_view text, size_t max_bytes) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string line(valid);
  g_free(valid);
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7F) {
      line[i] = ' ';
    } else if (c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) < 0xA0) {
      line.replace(i, 2, " ");  // U+0080 .. U+009F, the C1 controls
    }
  }
  if (line.size() > max_bytes) {
    size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line.resize(cut);
  }
  return line;
}

TextPainter::TextPainter(cairo_t* cr) : cr_(cr), context_(pango_cairo_create_context(cr)) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);
}

// Only the Pango context is owned; the cairo context is the caller's.
TextPainter::~TextPainter() { g_object_unref(context_); }

void TextPainter::Draw(const FieldRect& box, const TextStyle& style, std::string_view text) {
  const std::string line = PrintableLine(text);
  // Example: a box 2260 wide with pad 60 leaves 2140 of room.
  const double room = static_cast<double>(box.right - box.left) - 2.0 * style.pad;
  const double height = static_cast<double>(box.bottom) - box.top;
  if (line.empty() || room <= 0 || height <= 0 || style.size <= 0) return;

  // Makes Pango follow the context's current transform before measuring.
  pango_cairo_update_context(cr_, context_);
  PangoLayout* layout = pango_layout_new(context_);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family_static(font, FamilyOf(style.font));
  // The size is absolute in user units, so size 425 gives a 4.25 mm em on a sheet.
  pango_font_description_set_absolute_size(font, static_cast<double>(style.size) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, line.data(), static_cast<int>(line.size()));

  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  const double w = static_cast<double>(logical.width) / PANGO_SCALE;
  const double h = static_cast<double>(logical.height) / PANGO_SCALE;
  double sx = 1, sy = 1;
  // Example: w 400 and room 200 give sx 0.5, below 0.6, so sy becomes 0.5 / 0.6 = 0.83 and the
  // glyphs keep a width to height ratio of 0.6.
  if (w > room) {
    sx = room / w;
    if (sx < kMinCondense) sy = sx / kMinCondense;
  }
  // If even the shrunk line is too tall, both scales shrink by the same factor.
  if (h * sy > height) {
    const double g = height / (h * sy);
    sx *= g;
    sy *= g;
  }
  double x = box.left + style.pad;
  if (style.align == TextAlign::kCentre) x += (room - w * sx) / 2;
  if (style.align == TextAlign::kRight) x += room - w * sx;
  const double y = box.top + (height - h * sy) / 2;

  cairo_save(cr_);
  cairo_set_source_rgb(cr_, style.colour.red / 255.0, style.colour.green / 255.0,
                       style.colour.blue / 255.0);
  // Subtracting the scaled logical origin puts the logical rectangle's top left corner at x, y.
  cairo_translate(cr_, x - sx * logical.x / PANGO_SCALE, y - sy * logical.y / PANGO_SCALE);
  cairo_scale(cr_, sx, sy);
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
  g_object_unref(layout);
}

}  // namespace velmori
