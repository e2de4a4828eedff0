// The print engine's layout files. A layout that is accepted must hold
// what the format promises, so the engine can draw it without checks of
// its own.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/print/print_layout.h"

namespace velmori::fuzz {
namespace {

// A rect must have positive width and height and lie on the sheet. Its right or bottom edge may
// equal the sheet's width or height.
void CheckRect(const Layout& layout, const FieldRect& r) {
  Require(r.left >= 0 && r.left < r.right && r.right <= layout.width,
          "a rect is not left to right on the sheet");
  Require(r.top >= 0 && r.top < r.bottom && r.bottom <= layout.height,
          "a rect is not top to bottom on the sheet");
}

void CheckStyle(const TextStyle& s) {
  Require(s.size >= 50 && s.size <= 5000, "a text size out of range");
  Require(s.pad >= 0 && s.pad <= 1000, "a pad out of range");
}

void CheckLayout(const Layout& layout) {
  Require(layout.width > 0 && layout.height > 0, "a sheet without size");
  // The limit applies to the total across all five lists, not to each list on its own.
  const size_t items = layout.fills.size() + layout.lines.size() + layout.boxes.size() +
                       layout.texts.size() + layout.fields.size();
  Require(items <= kMaxLayoutItems, "more items than the limit");
  for (const LayoutFill& f : layout.fills) CheckRect(layout, f.rect);
  for (const LayoutLine& l : layout.lines) {
    Require(l.width >= 1 && l.width <= 500, "a line width out of range");
    // Line ends only need to lie on the sheet, edges included. Their order is not checked, so a
    // line of zero length passes.
    Require(l.x1 >= 0 && l.x1 <= layout.width && l.x2 >= 0 && l.x2 <= layout.width && l.y1 >= 0 &&
                l.y1 <= layout.height && l.y2 >= 0 && l.y2 <= layout.height,
            "a line off the sheet");
  }
  for (const LayoutBox& b : layout.boxes) {
    CheckRect(layout, b.rect);
    Require(b.width >= 1 && b.width <= 500, "a box width out of range");
  }
  for (const LayoutText& t : layout.texts) {
    CheckRect(layout, t.rect);
    CheckStyle(t.style);
    Require(t.value.size() <= kMaxLayoutTextBytes, "a text longer than the limit");
    // Bytes of 0x80 and above pass here and are judged by the UTF-8 check that follows.
    for (unsigned char c : t.value) Require(c >= 0x20 && c != 0x7F, "a control character");
    Require(IsValidUtf8(t.value), "a text of malformed UTF-8");
  }
  std::set<std::string> names;
  for (const LayoutField& f : layout.fields) {
    CheckRect(layout, f.rect);
    CheckStyle(f.style);
    Require(!f.name.empty() && f.name.size() <= 32, "a field name of bad length");
    // set::insert reports false for a name already seen, which catches duplicate field names.
    Require(names.insert(f.name).second, "two fields of one name");
    // FindField must return a field that carries the very name it was asked for.
    Require(layout.FindField(f.name) != nullptr && layout.FindField(f.name)->name == f.name,
            "a field is not found by its name");
  }
}

void Run(std::string_view text) {
  Layout layout;
  LayoutError error;
  // The layout is checked only when accepted. A refusal must give a non-negative line and a
  // message.
  const bool ok = ParseLayout(text, &layout, &error);
  if (ok) {
    CheckLayout(layout);
  } else {
    Require(error.line >= 0 && !error.message.empty(), "a refusal without a reason");
  }

  // The file reader takes a buffer of the largest file each time, which
  // would slow every run, so only some inputs go through a file as well.
  if (text.size() % 64 != 0) return;
  // Every run overwrites the same scratch file, so no files pile up between runs.
  const std::filesystem::path file = ScratchFolder() / "DFmt_A3.fed";
  WriteFile(file, text);
  Layout from_file;
  LayoutError file_error;
  // Only acceptance is compared; the two parsed layouts are not compared.
  Require(ReadLayoutFile(file, &from_file, &file_error) == ok,
          "the file and its text are read differently");
}

}  // namespace
}  // namespace velmori::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmori::fuzz::Run(velmori::fuzz::AsText(data, size));
  return 0;
}
