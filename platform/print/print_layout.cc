#include "platform/print/print_layout.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/base/utf8.h"

namespace velmori {

// Field stores in field_index_ the position of each entry in fields, so the lookup maps a name to
// its element. An unknown name gives nullptr.
const LayoutField* Layout::FindField(std::string_view name) const {
  auto it = field_index_.find(std::string(name));
  return it == field_index_.end() ? nullptr : &fields[it->second];
}

std::string LayoutError::ToString() const {
  return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

namespace {

// Sheet sizes in 0.01 mm, short side first.
constexpr int32_t kA3Short = 29700, kA3Long = 42000;
constexpr int32_t kA4Short = 21000, kA4Long = 29700;

// Only ASCII letters, digits and underscore are allowed, so field names stay plain identifiers.
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// One statement cut into its words; a word may be key="quoted text".
struct Word {
  std::string key;    // empty for a bare word
  std::string value;  // the bare word itself, or the attribute's value
};

// Helpers throw it with just a message; Parse is the only place that catches it and adds the line
// number.
class LineError {
 public:
  explicit LineError(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// Words are separated by blanks or tabs. A quote may only open a value directly after '=', so
// title="A B" becomes key title and value A B. Inside quotes, a backslash may only escape a quote
// or a backslash.
std::vector<Word> SplitWords(std::string_view line) {
  std::vector<Word> words;
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string raw;
    bool quoted = false;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      if (line[i] != '"') {
        raw += line[i++];
        continue;
      }
      // Rejects a quote inside a bare word (x"y"), a quote not preceded by '=' ("y"), and a second
      // quoted part in the same word.
      if (quoted || raw.empty() || raw.back() != '=') {
        throw LineError("a quote may only open a value, as key=\"...\"");
      }
      quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
            throw LineError("only \\\" and \\\\ may follow a backslash");
          }
          raw += line[i++];
        } else {
          raw += c;
        }
      }
      if (!closed) throw LineError("unterminated quoted value");
      // The word must end at its closing quote, so a="b"c is refused rather than being glued into
      // one value.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
        throw LineError("a blank must follow a quoted value");
      }
    }
    Word w;
    // The split is at the first '=', so the value itself may contain '='; k="a=b" gives key k and
    // value a=b.
    const size_t eq = raw.find('=');
    if (eq == std::string::npos) {
      w.value = std::move(raw);
    } else {
      w.key = raw.substr(0, eq);
      w.value = raw.substr(eq + 1);
      if (w.key.empty()) throw LineError("an attribute without a name");
    }
    words.push_back(std::move(w));
  }
  return words;
}

// from_chars does not skip blanks or accept '+', and it stops at the first non-digit. Requiring p
// == end therefore rejects "12mm" and " 5", and an overflow also fails here. Both bounds are
// inclusive.
int32_t ParseInt(const std::string& key, std::string_view text, int32_t low, int32_t high) {
  int32_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || p != end) {
    throw LineError(key + ": not a whole number: '" + std::string(text) + "'");
  }
  if (v < low || v > high) {
    throw LineError(key + ": " + std::to_string(v) + " is outside " + std::to_string(low) + " .. " +
                    std::to_string(high));
  }
  return v;
}

// The result always has at least one part, and empty parts are kept: "1,,2" gives "1", "" and "2",
// and "" gives one empty part that ParseInt then rejects. When no comma is left, the count passed
// to substr is huge and is clamped to the end of the text.
std::vector<std::string_view> SplitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

// The attributes of one statement, each taken at most once; whatever is
// left untaken at the end is an unknown attribute.
class Attributes {
 public:
  // Words before index first, the keyword and a field name, are skipped. Any later bare word is an
  // error, and a repeated key is caught by a linear scan over the entries kept so far.
  Attributes(std::vector<Word> words, size_t first) {
    for (size_t k = first; k < words.size(); ++k) {
      Word& w = words[k];
      if (w.key.empty()) throw LineError("unexpected word '" + w.value + "'");
      for (const auto& [key, value] : entries_) {
        if (key == w.key) throw LineError(w.key + ": given twice");
      }
      entries_.emplace_back(std::move(w.key), std::move(w.value));
    }
  }

  // Taking removes the entry, so a second Take of the same key returns nullopt and CheckAllTaken
  // sees only attributes no one asked for.
  std::optional<std::string> Take(const std::string& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        std::string v = std::move(it->second);
        entries_.erase(it);
        return v;
      }
    }
    return std::nullopt;
  }

  std::string Require(const std::string& key) {
    auto v = Take(key);
    if (!v) throw LineError("missing " + key + "=");
    return *v;
  }

  void CheckAllTaken() const {
    // Only the first leftover attribute, in the order it was written, is reported.
    if (!entries_.empty()) throw LineError("unknown attribute " + entries_.front().first + "=");
  }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace

// Reads statement by statement, remembering what the file has declared so
// far; a LineError carries the fault of the current line.
class LayoutParser {
 public:
  explicit LayoutParser(Layout* layout) : layout_(layout) {}

  // The layout is reset first. On failure it keeps the items pushed before the faulty line, and
  // the result is false.
  bool Parse(std::string_view text, LayoutError* error) {
    *layout_ = Layout();
    if (text.size() > kMaxLayoutFileBytes) {
      return Fail(error, 0,
                  "the file is larger than " + std::to_string(kMaxLayoutFileBytes) + " bytes");
    }
    // A leading UTF-8 byte order mark is dropped so that the header is still read as the first
    // word.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
      // A final line without '\n' is still read, and a trailing '\n' does not add an empty line
      // because the loop stops at the end of the text. The '\r' removal below lets CRLF files
      // parse.
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      ++number;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      try {
        Statement(line);
      } catch (const LineError& e) {
        return Fail(error, number, e.message());
      }
    }
    // These are checked only after all lines, so a file with nothing but blank and comment lines
    // fails here.
    if (!seen_header_) return Fail(error, 0, "the file is empty: no velmori-layout statement");
    if (!seen_paper_) return Fail(error, 0, "no paper statement");
    return true;
  }

 private:
  static bool Fail(LayoutError* error, int line, std::string message) {
    if (error) *error = LayoutError{line, std::move(message)};
    return false;
  }

  // The byte checks run before the comment test, so even a comment line must keep to the length
  // limit, be valid UTF-8 and have no control characters other than tab. A comment is a whole line
  // whose first non-blank character is '#'.
  void Statement(std::string_view line) {
    if (line.size() > kMaxLayoutLineBytes) {
      throw LineError("longer than " + std::to_string(kMaxLayoutLineBytes) + " bytes");
    }
    if (!IsValidUtf8(line)) throw LineError("not valid UTF-8");
    for (char c : line) {
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
        throw LineError("a control character");
      }
    }
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') return;

    std::vector<Word> words = SplitWords(line);
    // words has at least one entry, because the line has a non-blank character that is not '#'.
    if (!words[0].key.empty()) throw LineError("a statement must begin with its keyword");
    const std::string keyword = words[0].value;

    // The header must be the first statement and must have exactly two bare words.
    if (!seen_header_) {
      if (keyword != "velmori-layout") {
        throw LineError("the first statement must be 'velmori-layout 1'");
      }
      if (words.size() != 2 || !words[1].key.empty() || words[1].value != "1") {
        throw LineError("unsupported format version; this reader knows 'velmori-layout 1'");
      }
      seen_header_ = true;
      return;
    }
    if (keyword == "velmori-layout") throw LineError("velmori-layout given twice");
    if (keyword == "paper") return Paper(words);
    if (keyword != "fill" && keyword != "line" && keyword != "box" && keyword != "text" &&
        keyword != "field") {
      throw LineError("unknown statement '" + keyword + "'");
    }
    if (!seen_paper_) throw LineError("the paper statement must come before " + keyword);
    // One limit covers all five item kinds together; paper and the header are not counted.
    if (++items_ > kMaxLayoutItems) {
      throw LineError("more than " + std::to_string(kMaxLayoutItems) + " items");
    }
    if (keyword == "field") return Field(std::move(words));
    Attributes a(std::move(words), 1);
    if (keyword == "fill") {
      LayoutFill f;
      // The order of the Require calls decides which missing attribute is reported first.
      f.rect = Rect(a.Require("rect"));
      f.colour = Colour(a.Require("colour"));
      a.CheckAllTaken();
      layout_->fills.push_back(f);
    } else if (keyword == "line") {
      LayoutLine l;
      std::tie(l.x1, l.y1) = Point("from", a.Require("from"));
      std::tie(l.x2, l.y2) = Point("to", a.Require("to"));
      l.width = ParseInt("width", a.Require("width"), 1, 500);
      l.style = LineStyleOf(a.Take("style"));
      l.colour = Colour(a.Take("colour"));
      a.CheckAllTaken();
      layout_->lines.push_back(l);
    } else if (keyword == "box") {
      LayoutBox b;
      b.rect = Rect(a.Require("rect"));
      b.width = ParseInt("width", a.Require("width"), 1, 500);
      b.style = LineStyleOf(a.Take("style"));
      b.colour = Colour(a.Take("colour"));
      a.CheckAllTaken();
      layout_->boxes.push_back(b);
    } else {
      LayoutText t;
      t.rect = Rect(a.Require("rect"));
      t.style = TextStyleOf(a);
      t.value = a.Require("value");
      if (t.value.size() > kMaxLayoutTextBytes) {
        throw LineError("value: longer than " + std::to_string(kMaxLayoutTextBytes) + " bytes");
      }
      // Statement lets tabs through on the line, and a quoted value can carry one, so the value is
      // checked again here.
      if (t.value.find('\t') != std::string::npos) throw LineError("value: a control character");
      a.CheckAllTaken();
      layout_->texts.push_back(std::move(t));
    }
  }

  // Sets the sheet size in 0.01 mm, with the long side across for landscape: A4 portrait gives
  // width 21000 and height 29700. Point and Rect later bound coordinates by these values.
  void Paper(const std::vector<Word>& words) {
    if (seen_paper_) throw LineError("paper given twice");
    if (words.size() != 3 || !words[1].key.empty() || !words[2].key.empty()) {
      throw LineError("paper takes a size and an orientation: paper A3 landscape");
    }
    int32_t short_side, long_side;
    if (words[1].value == "A3") {
      layout_->paper = PaperSize::kA3;
      short_side = kA3Short, long_side = kA3Long;
    } else if (words[1].value == "A4") {
      layout_->paper = PaperSize::kA4;
      short_side = kA4Short, long_side = kA4Long;
    } else {
      throw LineError("paper: unknown size '" + words[1].value + "' (A3 or A4)");
    }
    if (words[2].value == "landscape") {
      layout_->orientation = PaperOrientation::kLandscape;
      layout_->width = long_side, layout_->height = short_side;
    } else if (words[2].value == "portrait") {
      layout_->orientation = PaperOrientation::kPortrait;
      layout_->width = short_side, layout_->height = long_side;
    } else {
      throw LineError("paper: unknown orientation '" + words[2].value +
                      "' (landscape or portrait)");
    }
    seen_paper_ = true;
  }

  // The name is the second word and is checked before any attributes. The index entry is written
  // before push_back, so it stores the new element's position.
  void Field(std::vector<Word> words) {
    if (words.size() < 2 || !words[1].key.empty()) throw LineError("field: a name must follow");
    std::string name = words[1].value;
    if (name.empty() || name.size() > 32) throw LineError("field: a name of 1 to 32 characters");
    for (char c : name) {
      if (!IsNameChar(c)) throw LineError("field: '" + name + "' is not a name (A-Z a-z 0-9 _)");
    }
    if (layout_->field_index_.count(name)) throw LineError("field " + name + " given twice");
    Attributes a(std::move(words), 2);
    LayoutField f;
    f.rect = Rect(a.Require("rect"));
    f.style = TextStyleOf(a);
    a.CheckAllTaken();
    f.name = std::move(name);
    layout_->field_index_.emplace(f.name, layout_->fields.size());
    layout_->fields.push_back(std::move(f));
  }

  // Each coordinate may range from 0 up to and including the sheet edge; on A4 landscape, x may be
  // at most 29700.
  std::pair<int32_t, int32_t> Point(const std::string& key, const std::string& text) {
    const auto parts = SplitCommas(text);
    if (parts.size() != 2) throw LineError(key + ": two numbers X,Y");
    return {ParseInt(key, parts[0], 0, layout_->width),
            ParseInt(key, parts[1], 0, layout_->height)};
  }

  FieldRect Rect(const std::string& text) {
    const auto parts = SplitCommas(text);
    if (parts.size() != 4) throw LineError("rect: four numbers LEFT,TOP,RIGHT,BOTTOM");
    FieldRect r;
    r.left = ParseInt("rect", parts[0], 0, layout_->width);
    r.top = ParseInt("rect", parts[1], 0, layout_->height);
    r.right = ParseInt("rect", parts[2], 0, layout_->width);
    r.bottom = ParseInt("rect", parts[3], 0, layout_->height);
    // A rect must have a nonzero width and height, though its edges may lie on the sheet border.
    if (r.left >= r.right || r.top >= r.bottom) {
      throw LineError("rect: left must be less than right and top less than bottom");
    }
    return r;
  }

  // A missing colour gives a default Rgb{}. Otherwise the text must be exactly six hex digits,
  // because a sign or "0x" stops from_chars early. For example, "FF8000" gives 0xFF8000, which
  // becomes r 255, g 128, b 0.
  static Rgb Colour(const std::optional<std::string>& text) {
    if (!text) return Rgb{};
    if (text->size() != 6) throw LineError("colour: six hexadecimal digits RRGGBB");
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(text->data(), text->data() + 6, v, 16);
    if (ec != std::errc() || p != text->data() + 6) {
      throw LineError("colour: six hexadecimal digits RRGGBB");
    }
    return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
               static_cast<uint8_t>(v)};
  }

  static LineStyle LineStyleOf(const std::optional<std::string>& text) {
    // A missing style means solid.
    if (!text || *text == "solid") return LineStyle::kSolid;
    if (*text == "dash") return LineStyle::kDash;
    if (*text == "dot") return LineStyle::kDot;
    throw LineError("style: solid, dash or dot, not '" + *text + "'");
  }

  // font, size and align are required, and colour and pad are optional. When pad is absent, s.pad
  // keeps the TextStyle default. size runs from 50 to 5000.
  static TextStyle TextStyleOf(Attributes& a) {
    TextStyle s;
    const std::string font = a.Require("font");
    if (font == "gothic") {
      s.font = FontFace::kGothic;
    } else if (font == "mincho") {
      s.font = FontFace::kMincho;
    } else {
      throw LineError("font: gothic or mincho, not '" + font + "'");
    }
    s.size = ParseInt("size", a.Require("size"), 50, 5000);
    const std::string align = a.Require("align");
    if (align == "left") {
      s.align = TextAlign::kLeft;
    } else if (align == "centre") {
      s.align = TextAlign::kCentre;
    } else if (align == "right") {
      s.align = TextAlign::kRight;
    } else {
      throw LineError("align: left, centre or right, not '" + align + "'");
    }
    s.colour = Colour(a.Take("colour"));
    if (auto pad = a.Take("pad")) s.pad = ParseInt("pad", *pad, 0, 1000);
    return s;
  }

  // Not owned; it points to the Layout given by the caller, which Parse overwrites.
  Layout* layout_;
  bool seen_header_ = false;
  bool seen_paper_ = false;
  // Counts the items accepted so far against kMaxLayoutItems.
  size_t items_ = 0;
};

bool ParseLayout(std::string_view text, Layout* layout, LayoutError* error) {
  // A new parser for each call makes the seen flags and item count start fresh.
  return LayoutParser(layout).Parse(text, error);
}

bool ReadLayoutFile(const std::filesystem::path& path, Layout* layout, LayoutError* error) {
  const auto fail = [&](const std::string& why) {
    // Only faults found while opening and reading carry the path. Parse errors come back from
    // ParseLayout with their line numbers and no path.
    if (error) *error = LayoutError{0, path.string() + ": " + why};
    return false;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return fail("no such layout file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot be read");
  // Reading at most one byte past the limit is enough for Parse to see that an oversize file is
  // too large, without loading the whole file.
  std::string text(kMaxLayoutFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return fail("cannot be read");
  // A short read sets eof and failbit but not badbit, so it is not treated as an error; gcount
  // trims the buffer to the bytes actually read.
  text.resize(static_cast<size_t>(in.gcount()));
  return ParseLayout(text, layout, error);
}

}  // namespace velmori
