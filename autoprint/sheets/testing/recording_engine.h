#ifndef VELMORI_AUTOPRINT_SHEETS_TESTING_RECORDING_ENGINE_H_
#define VELMORI_AUTOPRINT_SHEETS_TESTING_RECORDING_ENGINE_H_

// A print engine for the printer tests: it prints nothing and writes every
// call into `calls` as "CoName(arg, arg, ...)", texts as they came and the
// typed arguments by name: "CoSetPrinterDriver(landscape, A3, printer's own
// source, 0 copies)", "CoSetLong(colour, 0x0000FF)", "CoSetFont(425 x 425)";
// the line style and alignment by their numbers: "CoSetLine(0, 20)".
// CoGetFieldInfo answers from a small layout of its own. Header only, so
// the printers' library never links it.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/print/print_engine.h"

namespace velmori::test {

inline std::string PaperName(Paper paper) {
  switch (paper) {
    case Paper::kA3: return "A3";
    case Paper::kA4: return "A4";
    case Paper::kB4: return "B4";
    case Paper::kB5: return "B5";
    case Paper::k10x11Inch: return "10x11in";
    case Paper::k15x11Inch: return "15x11in";
  }
  return "paper " + std::to_string(static_cast<int32_t>(paper));
}

// The test layout: M_KOMOKU c begins at 2195 + 1000 (c - 1), so that the
// band separators fall on its left edges; NAMEj is a title field 100 high;
// DATAc_r lies under M_KOMOKU c. Other fields are unknown.
inline std::optional<FieldRect> TestLayoutField(const std::string& field) {
  int a = 0, b = 0;
  char tail = 0;
  if (std::sscanf(field.c_str(), "M_KOMOKU%d%c", &a, &tail) == 1) {
    return FieldRect{1195 + 1000 * a, 3900, 2100 + 1000 * a, 4000};
  }
  if (std::sscanf(field.c_str(), "NAME%d%c", &a, &tail) == 1) {
    return FieldRect{20000 + 1500 * a, 1000, 21400 + 1500 * a, 1100};
  }
  if (std::sscanf(field.c_str(), "DATA%d_%d%c", &a, &b, &tail) == 2) {
    return FieldRect{1195 + 1000 * a, 4300 + 100 * b, 2100 + 1000 * a, 4400 + 100 * b};
  }
  return std::nullopt;
}

class RecordingEngine : public PrintEngine {
 public:
  std::vector<std::string> calls;
  int32_t init_result = 0;
  int32_t term_result = 0;  // what CoTerm answers: not 0, the job was not delivered

  int32_t CoSetPrinterDriver(const PrinterSetup& setup) override {
    const char* orientation = setup.orientation == Orientation::kLandscape  ? "landscape"
                              : setup.orientation == Orientation::kPortrait ? "portrait"
                                                                            : "orientation ?";
    const std::string source = setup.source == PaperSource::kPrinterOwn
                                   ? "printer's own source"
                                   : "source " + std::to_string(static_cast<int32_t>(setup.source));
    calls.push_back("CoSetPrinterDriver(" + std::string(orientation) + ", " +
                    PaperName(setup.paper) + ", " + source + ", " + std::to_string(setup.copies) +
                    " copies)");
    return 0;
  }
  int32_t CoInit(const std::string& printer, const std::string& layout_path,
                 const std::string& job_title) override {
    calls.push_back("CoInit(" + printer + ", " + layout_path + ", " + job_title + ")");
    return init_result;
  }
  int32_t CoPrintForm(const std::string& form) override {
    calls.push_back("CoPrintForm(" + form + ")");
    return 0;
  }
  int32_t CoSetLong(PrintProperty property, int32_t value) override {
    if (property == PrintProperty::kColour) {
      char colour[16];
      std::snprintf(colour, sizeof colour, "0x%06X", static_cast<unsigned>(value));
      calls.push_back("CoSetLong(colour, " + std::string(colour) + ")");
    } else if (property == PrintProperty::kEngineOwn) {
      calls.push_back("CoSetLong(engine's own, " + std::to_string(value) + ")");
    } else {
      Log("CoSetLong", {static_cast<int32_t>(property), value});
    }
    return 0;
  }
  int32_t CoPrintDataField(const std::string& field, const std::string& text) override {
    calls.push_back("CoPrintDataField(" + field + ", " + text + ")");
    return 0;
  }
  int32_t CoSetLine(LineStyle style, int32_t width) override {
    return Log("CoSetLine", {static_cast<int32_t>(style), width});
  }
  int32_t CoSetPattern(int32_t pattern) override { return Log("CoSetPattern", {pattern}); }
  int32_t CoGetFieldInfo(int32_t kind, const std::string& field, FieldRect* rect) override {
    calls.push_back("CoGetFieldInfo(" + std::to_string(kind) + ", " + field + ")");
    const std::optional<FieldRect> found = TestLayoutField(field);
    if (!found) return 1;
    *rect = *found;
    return 0;
  }
  int32_t CoPrintBox(int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t fill) override {
    return Log("CoPrintBox", {left, top, right, bottom, fill});
  }
  int32_t CoPrintLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    return Log("CoPrintLine", {x1, y1, x2, y2});
  }
  int32_t CoSetFont(const PrintFont& font) override {
    calls.push_back("CoSetFont(" + std::to_string(font.width) + " x " +
                    std::to_string(font.height) + ")");
    return 0;
  }
  int32_t CoPrintText(int32_t left, int32_t top, int32_t width, int32_t lines, TextAlign alignment,
                      const std::string& text) override {
    calls.push_back("CoPrintText(" + std::to_string(left) + ", " + std::to_string(top) + ", " +
                    std::to_string(width) + ", " + std::to_string(lines) + ", " +
                    std::to_string(static_cast<int32_t>(alignment)) + ", " + text + ")");
    return 0;
  }
  int32_t CoPrintOut() override {
    calls.push_back("CoPrintOut()");
    return 0;
  }
  int32_t CoTerm() override {
    calls.push_back("CoTerm()");
    return term_result;
  }

  // The calls of each sheet, CoPrintForm to CoPrintOut.
  std::vector<std::vector<std::string>> Sheets() const {
    std::vector<std::vector<std::string>> sheets;
    bool open = false;
    for (const std::string& call : calls) {
      if (call.rfind("CoPrintForm(", 0) == 0) {
        sheets.emplace_back();
        open = true;
      }
      if (open) sheets.back().push_back(call);
      if (call == "CoPrintOut()") open = false;
    }
    return sheets;
  }

 private:
  int32_t Log(const char* name, std::initializer_list<int32_t> args) {
    std::string call = std::string(name) + "(";
    bool first = true;
    for (int32_t a : args) {
      if (!first) call += ", ";
      call += std::to_string(a);
      first = false;
    }
    calls.push_back(call + ")");
    return 0;
  }
};

// The calls of `calls` that begin with `prefix`, e.g. "CoPrintDataField(LABEL".
inline std::vector<std::string> CallsStartingWith(const std::vector<std::string>& calls,
                                                  const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& call : calls) {
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

// The parts of a sheet in the order its calls drew them, each run of
// calls of one part told once: "heading", "seal", "labels", "headings",
// "values", "totals", "band", "out".
inline std::vector<std::string> SheetParts(const std::vector<std::string>& sheet) {
  struct Rule {
    const char* prefix;
    const char* part;
  };
  const Rule rules[] = {
      {"CoPrintDataField(B_MIDASHI", "heading"},
      {"CoPrintDataField(M_MIDASHI", "heading"},
      {"CoPrintDataField(PAGE", "heading"},
      {"CoPrintDataField(NAME", "seal"},
      {"CoPrintBox(", "seal"},
      {"CoPrintDataField(LABEL", "labels"},
      {"CoPrintDataField(M_KOMOKU", "headings"},
      {"CoPrintDataField(S_KOMOKU", "headings"},
      {"CoPrintDataField(TANI", "headings"},
      {"CoPrintDataField(DATA", "values"},
      {"CoGetFieldInfo(1, DATA", "values"},
      {"CoPrintDataField(TOTAL_", "totals"},
      {"CoPrintDataField(AVE_", "totals"},
      {"CoPrintDataField(MAX_", "totals"},
      {"CoPrintDataField(MIN_", "totals"},
      {"CoGetFieldInfo(1, M_KOMOKU", "band"},
      {"CoPrintOut(", "out"},
  };
  std::vector<std::string> parts;
  for (const std::string& call : sheet) {
    for (const Rule& rule : rules) {
      if (call.rfind(rule.prefix, 0) != 0) continue;
      if (parts.empty() || parts.back() != rule.part) parts.push_back(rule.part);
      break;
    }
  }
  return parts;
}

}  // namespace velmori::test

#endif  // VELMORI_AUTOPRINT_SHEETS_TESTING_RECORDING_ENGINE_H_
