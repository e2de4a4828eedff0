/*
 * Implements PrintEngine by drawing each job into an in-memory PDF with cairo. CoInit reads the
 * layout, checks the printer and opens a PDF surface whose stream callback Collect appends to
 * pdf_. Each CoPrintForm .. CoPrintOut pair is one page, and each page begins by drawing the
 * layout. Settings from CoSetPrinterDriver wait in paper_ and copies_ until CoInit sizes the page
 * and CoTerm hands them to the queue; after that they are cleared. Drawing routines need an open
 * sheet and setting routines only an open job; CoTerm closes the surface through EndJob and writes
 * the bytes into a folder or submits them to a queue.
 */
#include "platform/print/print_engine_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/base/error.h"
#include "platform/print/print_layout.h"
#include "platform/print/print_output.h"
#include "platform/print/print_text.h"
#include "platform/text/datetime.h"

namespace velmori {
namespace {

// Layout units are hundredths of a millimetre, and 2540 of them make an inch of 72 points; A4's
// 21000 units give 21000 × 72 / 2540 ≈ 595.3 points.
constexpr double kPointsPerUnit = 72.0 / 2540.0;  // layout units are 0.01 mm
// Ceiling on the collected PDF of 1 GiB; Collect refuses bytes past it and sets overflow_, so
// CoTerm can say why the PDF failed.
constexpr size_t kMaxPdfBytes = size_t{1} << 30;
// Upper bounds that CoSetLine and CoSetFont accept, in layout units.
constexpr int32_t kMaxLineWidth = 1000;
constexpr int32_t kMaxFontSize = 5000;

// Each paper with the print server's name for it and its sides in layout
// units.
struct PaperSheet {
  // The media name handed to the queue as QueueOptions::media in CoTerm.
  const char* media;
  // Sides in layout units whatever the orientation; CoInit decides which one is the page width.
  int32_t short_side;
  int32_t long_side;
};

// nullptr for a value outside the enumeration.
const PaperSheet* FindPaper(Paper paper) {
  // Function-local constexpr statics, so the returned pointers stay valid for the program's life
  // and paper_ can hold one across calls.
  static constexpr PaperSheet kA3{"A3", 29700, 42000};
  static constexpr PaperSheet kA4{"A4", 21000, 29700};
  static constexpr PaperSheet kB4{"jis_b4_257x364mm", 25700, 36400};
  static constexpr PaperSheet kB5{"jis_b5_182x257mm", 18200, 25700};
  static constexpr PaperSheet k10x11{"na_10x11_10x11in", 25400, 27940};
  static constexpr PaperSheet k15x11{"na_11x15_11x15in", 27940, 38100};
  switch (paper) {
    case Paper::kA3: return &kA3;
    case Paper::kA4: return &kA4;
    case Paper::kB4: return &kB4;
    case Paper::kB5: return &kB5;
    case Paper::k10x11Inch: return &k10x11;
    case Paper::k15x11Inch: return &k15x11;
  }
  // Reached only for a value cast into Paper that matches no case, such as static_cast<Paper>(5).
  return nullptr;
}

// False for a value outside the enumeration.
bool Known(LineStyle style) {
  // No default case: a value cast into LineStyle, such as 3, falls out of the switch to false, and
  // the same holds for TextAlign below.
  switch (style) {
    case LineStyle::kSolid:
    case LineStyle::kDash:
    case LineStyle::kDot: return true;
  }
  return false;
}

bool Known(TextAlign alignment) {
  switch (alignment) {
    case TextAlign::kLeft:
    case TextAlign::kRight:
    case TextAlign::kCentre: return true;
  }
  return false;
}

class PdfPrintEngine final : public PrintEngine {
 public:
  // The sink is kept for Refuse; an empty one sends messages to stderr instead.
  explicit PdfPrintEngine(PrintErrorSink sink) : sink_(std::move(sink)) {}
  // An open job is torn down without delivery; the bytes collected so far are dropped with the
  // object.
  ~PdfPrintEngine() override { EndJob(); }

  int32_t CoSetPrinterDriver(const PrinterSetup& setup) override {
    // Cleared before the checks, so a rejected call leaves no paper or copies from an earlier call
    // for the next job.
    paper_ = nullptr;
    copies_ = 0;
    if (setup.copies < 0 || setup.copies > 999) return kPrintBadArgument;
    copies_ = setup.copies;
    paper_ = FindPaper(setup.paper);
    return paper_ ? 0 : kPrintBadArgument;
  }

  int32_t CoInit(const std::string& printer, const std::string& layout_path,
                 const std::string& job_title) override {
    const std::string job = "print job '" + job_title + "': ";
    // Checked first, so a second CoInit never replaces the open surface or the layout in use.
    if (surface_) return Refuse(kPrintJobOpen, job + "another job is still open");
    if (layout_path.empty()) return Refuse(kPrintNoLayoutPath, job + "no layout file given");
    std::error_code ec;
    // A folder or an unreadable file is refused here with kPrintNoLayout before the layout parser
    // sees it.
    if (!std::filesystem::is_regular_file(layout_path, ec) ||
        access(layout_path.c_str(), R_OK) != 0) {
      return Refuse(kPrintNoLayout, job + "layout file " + layout_path + " cannot be read");
    }
    LayoutError error;
    if (!ReadLayoutFile(layout_path, &layout_, &error)) {
      return Refuse(kPrintBadLayout, job + "layout file " + layout_path + ": " + error.ToString());
    }
    // CheckPrinter reports through a thrown Failure, and its description becomes the logged
    // reason.
    try {
      CheckPrinter(printer);
    } catch (const Failure& f) {
      return Refuse(kPrintNoPrinter, job + f.description());
    }
    // Reset before the surface exists, because Collect appends every byte the new surface writes
    // to pdf_.
    pdf_.clear();
    overflow_ = false;
    // The page is the paper, turned as the layout is read; the sheet is
    // scaled to fit it and centred. Without a paper it is the layout's own.
    double page_width = layout_.width, page_height = layout_.height, scale = 1;
    // Example: an A4 landscape layout (29700 × 21000) on B5 counts as landscape and gives a page
    // of 25700 × 18200 with scale min(0.8653, 0.8667) = 0.8653. The sheet then fills the width and
    // sits about 14 units down.
    if (paper_) {
      const bool landscape = layout_.width >= layout_.height;
      page_width = landscape ? paper_->long_side : paper_->short_side;
      page_height = landscape ? paper_->short_side : paper_->long_side;
      scale = std::min(page_width / layout_.width, page_height / layout_.height);
    }
    // This is the only place the page size is set, in points, so every page of the job has this
    // size.
    surface_ = cairo_pdf_surface_create_for_stream(Collect, this, page_width * kPointsPerUnit,
                                                   page_height * kPointsPerUnit);
    // On failure the surface is destroyed and surface_ is nulled, so the engine stays without a
    // job and a later CoTerm returns 0.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
      const std::string why = cairo_status_to_string(cairo_surface_status(surface_));
      cairo_surface_destroy(surface_);
      surface_ = nullptr;
      return Refuse(kPrintNotDelivered, job + "cannot begin a PDF: " + why);
    }
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE,
                                   PrintableLine(job_title).c_str());
    cr_ = cairo_create(surface_);
    // The order matters: points first, then the centring offset in page units, then the fit scale.
    // Later drawing in layout units therefore lands at kPointsPerUnit × (offset + scale × x).
    cairo_scale(cr_, kPointsPerUnit, kPointsPerUnit);
    cairo_translate(cr_, (page_width - layout_.width * scale) / 2,
                    (page_height - layout_.height * scale) / 2);
    cairo_scale(cr_, scale, scale);
    // Made after the transforms, with the cr_ it draws on.
    text_ = std::make_unique<TextPainter>(cr_);
    printer_ = printer;
    title_ = job_title;
    // The per-job drawing state starts fresh here, whatever the previous job left behind.
    sheet_open_ = false;
    sheets_ = 0;
    colour_ = Rgb{};
    line_width_ = 10;
    line_style_ = LineStyle::kSolid;
    pattern_ = 1;
    font_size_ = 300;
    return 0;
  }

  // The form name is not used, so every sheet starts from the same layout; a sheet still open is
  // ended first as its own page.
  int32_t CoPrintForm(const std::string&) override {
    if (!surface_) return kPrintNoJob;
    if (sheet_open_) CoPrintOut();
    sheet_open_ = true;
    DrawLayout();
    return 0;
  }

  int32_t CoSetLong(PrintProperty property, int32_t value) override {
    if (!surface_) return kPrintNoJob;
    if (property == PrintProperty::kEngineOwn) return 0;  // nothing here depends on it
    if (property != PrintProperty::kColour || value < 0 || value > 0xFFFFFF) {
      return kPrintBadArgument;
    }
    // 0x00BBGGRR: the low byte is red, so 0x0000FF gives red 255 and 0xFF0000 gives blue 255.
    colour_ = Rgb{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                  static_cast<uint8_t>(value >> 16)};
    return 0;
  }

  int32_t CoPrintDataField(const std::string& field, const std::string& text) override {
    // Needs a sheet and not just a job, because text drawn before CoPrintForm would land on no
    // page.
    if (!sheet_open_) return kPrintNoJob;
    const LayoutField* f = layout_.FindField(field);
    if (!f) return kPrintNoField;
    // The field's own style decides size, alignment and colour; colour_ and font_size_ play no
    // part here.
    text_->Draw(f->rect, f->style, text);
    return 0;
  }

  int32_t CoSetLine(LineStyle style, int32_t width) override {
    if (!surface_) return kPrintNoJob;
    if (!Known(style) || width < 0 || width > kMaxLineWidth) return kPrintBadArgument;
    line_style_ = style;
    line_width_ = width;
    return 0;
  }

  int32_t CoSetPattern(int32_t pattern) override {
    if (!surface_) return kPrintNoJob;
    if (pattern != 0 && pattern != 1) return kPrintBadArgument;
    pattern_ = pattern;
    return 0;
  }

  // Needs only a job, so callers can measure fields before a sheet begins. Only kind 1 is
  // accepted, and on an unknown field *rect keeps its old value.
  int32_t CoGetFieldInfo(int32_t kind, const std::string& field, FieldRect* rect) override {
    if (!surface_) return kPrintNoJob;
    if (kind != 1 || !rect) return kPrintBadArgument;
    const LayoutField* f = layout_.FindField(field);
    if (!f) return kPrintNoField;
    *rect = f->rect;
    return 0;
  }

  int32_t CoPrintBox(int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t fill) override {
    if (!sheet_open_) return kPrintNoJob;
    // Both corners go through OnSheet, so cairo never receives coordinates far outside the sheet.
    if (!OnSheet(left, top) || !OnSheet(right, bottom)) return kPrintBadArgument;
    cairo_rectangle(cr_, left, top, right - left, bottom - top);
    SetColour(colour_);
    // A non-zero fill paints the interior and draws no outline.
    if (fill != 0) {
      cairo_fill(cr_);
      return 0;
    }
    // fill_preserve keeps the rectangle path so the stroke below can still outline it; pattern 1
    // only strokes.
    if (pattern_ == 0) cairo_fill_preserve(cr_);
    Stroke(line_width_, line_style_);
    return 0;
  }

  int32_t CoPrintLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    if (!sheet_open_) return kPrintNoJob;
    if (!OnSheet(x1, y1) || !OnSheet(x2, y2)) return kPrintBadArgument;
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    SetColour(colour_);
    Stroke(line_width_, line_style_);
    return 0;
  }

  int32_t CoSetFont(const PrintFont& font) override {
    if (!surface_) return kPrintNoJob;
    if (font.height <= 0 || font.height > kMaxFontSize) return kPrintBadArgument;
    font_size_ = font.height;
    return 0;
  }

  int32_t CoPrintText(int32_t left, int32_t top, int32_t width, int32_t lines, TextAlign alignment,
                      const std::string& text) override {
    if (!sheet_open_) return kPrintNoJob;
    // The right edge is summed in int64_t: left 0 with width 2147483647 would overflow int32_t,
    // and here it simply fails OnSheet.
    if (!Known(alignment) || width <= 0 || lines < 0 || lines > 100 || !OnSheet(left, top) ||
        !OnSheet(left + static_cast<int64_t>(width), top)) {
      return kPrintBadArgument;
    }
    TextStyle style;
    style.size = font_size_;
    style.align = alignment;
    style.colour = colour_;
    const FieldRect box{left, top, left + width, top + std::max(lines, 1) * font_size_};
    text_->Draw(box, style, text);
    return 0;
  }

  int32_t CoPrintOut() override {
    if (!sheet_open_) return kPrintNoJob;
    // Emits the page; the next page starts on the same surface with the same size.
    cairo_show_page(cr_);
    sheet_open_ = false;
    // sheets_ lets CoTerm tell a job with pages from an empty one.
    ++sheets_;
    return 0;
  }

  int32_t CoTerm() override {
    // With no job, after a refused CoInit or a second CoTerm, there is nothing to end and the
    // result is 0.
    if (!surface_) return 0;
    if (sheet_open_) CoPrintOut();
    const int sheets = sheets_;
    const std::string job = "print job '" + title_ + "': ";
    QueueOptions options;
    // Without a chosen paper, the queue gets the layout's own size: A3 for an A3 layout and A4
    // otherwise.
    options.media = paper_ ? paper_->media : layout_.paper == PaperSize::kA3 ? "A3" : "A4";
    options.copies = copies_;
    // Cleared before any return below, so an empty or failed job also drops them.
    paper_ = nullptr;  // the printer settings hold for one job
    copies_ = 0;
    // Finishing the surface flushes the remaining bytes through Collect, so the status covers both
    // cairo errors and a refused write.
    const cairo_status_t status = EndJob();
    // Moved out and then cleared, because a moved-from string is only valid and not necessarily
    // empty.
    const std::string pdf = std::move(pdf_);
    pdf_.clear();
    // An empty job is discarded silently, even when cairo reported an error.
    if (sheets == 0) return 0;
    if (status != CAIRO_STATUS_SUCCESS) {
      return Refuse(kPrintNotDelivered,
                    job + "the PDF could not be made: " +
                        (overflow_ ? "larger than the engine allows"
                                   : std::string(cairo_status_to_string(status))));
    }
    try {
      // IsFolderPrinter chooses between writing a file and submitting to a queue; the media and
      // copies travel only with SubmitPdf.
      if (IsFolderPrinter(printer_)) {
        WritePdfFile(printer_, title_, Now(), pdf);
      } else {
        SubmitPdf(printer_, title_, pdf, options);
      }
    } catch (const Failure& f) {
      return Refuse(kPrintNotDelivered, job + f.description());
    }
    return 0;
  }

 private:
  // Logs the reason and returns the result, so every refusal becomes exactly one line in the sink.
  int32_t Refuse(int32_t result, const std::string& why) {
    if (sink_) {
      sink_(why);
    } else {
      std::fprintf(stderr, "%s\n", why.c_str());
    }
    return result;
  }

  // Drops the drawing of the job; the PDF bytes stay for delivery.
  cairo_status_t EndJob() {
    // Does nothing without a surface, so both the destructor and CoTerm can call it.
    if (!surface_) return CAIRO_STATUS_SUCCESS;
    // The painter was created with cr_, so it is dropped before cr_ is destroyed.
    text_.reset();
    // The context's status is read before the context is destroyed; an error there takes
    // precedence over the surface's.
    cairo_status_t status = cairo_status(cr_);
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    sheet_open_ = false;
    return status;
  }

  // The cairo write callback; closure is the engine passed to cairo_pdf_surface_create_for_stream.
  static cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<PdfPrintEngine*>(closure);
    // The sum cannot wrap, since pdf_ stays at most 1 GiB. Returning a write error puts the
    // surface into an error state, which EndJob then reports.
    if (self->pdf_.size() + length > kMaxPdfBytes) {
      self->overflow_ = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    self->pdf_.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  }

  // Coordinates within a sheet's size around the sheet; beyond that a
  // caller's value is garbage, and cairo's fixed-point paths would overflow.
  bool OnSheet(int64_t x, int64_t y) const {
    // Allows one sheet size beyond each edge: for an A4 landscape layout, x runs from -29700 to
    // 59400 and y from -21000 to 42000. The int64_t cast keeps the doubling from overflowing.
    return x >= -layout_.width && x <= 2 * static_cast<int64_t>(layout_.width) &&
           y >= -layout_.height && y <= 2 * static_cast<int64_t>(layout_.height);
  }

  void SetColour(Rgb c) {
    cairo_set_source_rgb(cr_, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
  }

  void Stroke(int32_t width, LineStyle style) {
    // Width 0 becomes 1 unit. The dash is set on every stroke because cairo keeps the last dash on
    // cr_, so solid has to clear it explicitly.
    cairo_set_line_width(cr_, std::max(width, 1));
    // Dash lengths in layout units before the fit scale: 200 on and 100 off for dashed, 40 on and
    // 80 off for dotted.
    static const double kDash[] = {200, 100};
    static const double kDot[] = {40, 80};
    switch (style) {
      case LineStyle::kSolid: cairo_set_dash(cr_, nullptr, 0, 0); break;
      case LineStyle::kDash: cairo_set_dash(cr_, kDash, 2, 0); break;
      case LineStyle::kDot: cairo_set_dash(cr_, kDot, 2, 0); break;
    }
    cairo_stroke(cr_);
  }

  // The painting order gives the stacking: fills under lines, lines under boxes and texts on top.
  // Each element uses its own colour and style, never the engine's current ones.
  void DrawLayout() {
    for (const LayoutFill& f : layout_.fills) {
      cairo_rectangle(cr_, f.rect.left, f.rect.top, f.rect.right - f.rect.left,
                      f.rect.bottom - f.rect.top);
      SetColour(f.colour);
      cairo_fill(cr_);
    }
    for (const LayoutLine& l : layout_.lines) {
      cairo_move_to(cr_, l.x1, l.y1);
      cairo_line_to(cr_, l.x2, l.y2);
      SetColour(l.colour);
      Stroke(l.width, l.style);
    }
    for (const LayoutBox& b : layout_.boxes) {
      cairo_rectangle(cr_, b.rect.left, b.rect.top, b.rect.right - b.rect.left,
                      b.rect.bottom - b.rect.top);
      SetColour(b.colour);
      Stroke(b.width, b.style);
    }
    for (const LayoutText& t : layout_.texts) text_->Draw(t.rect, t.style, t.value);
  }

  PrintErrorSink sink_;
  // Points into FindPaper's static table; null means the layout's own size and media.
  const PaperSheet* paper_ = nullptr;  // from CoSetPrinterDriver, for the next job
  int32_t copies_ = 0;

  // The open job: a PDF surface collecting into pdf_.
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::unique_ptr<TextPainter> text_;
  Layout layout_;
  std::string printer_;
  std::string title_;
  std::string pdf_;
  bool overflow_ = false;
  // Whenever sheet_open_ is set, surface_ is open; EndJob clears both.
  bool sheet_open_ = false;
  int sheets_ = 0;

  Rgb colour_;
  int32_t line_width_ = 10;
  LineStyle line_style_ = LineStyle::kSolid;
  // 0 fills boxes drawn with fill 0, and 1 leaves them empty.
  int32_t pattern_ = 1;
  int32_t font_size_ = 300;
};

}  // namespace

// The only way to obtain this engine, since the class stays inside the anonymous namespace.
std::unique_ptr<PrintEngine> CreatePrintEngine(PrintErrorSink sink) {
  return std::make_unique<PdfPrintEngine>(std::move(sink));
}

}  // namespace velmori
