#include "autoprint/sheets/sheet_frame.h"

#include <optional>
#include <vector>

#include "autoprint/csv_names.h"
#include "autoprint/sheets/heading_band.h"
#include "core/config/install_names.h"
#include "core/log/error_log.h"
#include "core/log/notice.h"
#include "platform/base/error.h"
#include "platform/print/print_output.h"
#include "platform/process/program_folder.h"

namespace velmori {
namespace {

// The seal boxes and their title lines are drawn with this width.
constexpr int32_t kSheetLineWidth = 10;

}  // namespace

std::string PrinterErrorText(int32_t result) {
  return "プリンタエラー　エラーNO:" + std::to_string(result);
}

std::string DateHeading(ReportKind report_kind, DateTime report_date, const RunSettings& settings) {
  std::string heading = PeriodDateText(report_kind, report_date, settings.western_year);
  if (report_kind == ReportKind::kDaily && settings.weather_field) {
    heading += " 天候（        ）";
  }
  return heading;
}

SheetFrame::SheetFrame(PrintEngine& engine, LayoutMetrics& metrics, AutoprintRun& run,
                       const SheetJob& job, DateTime report_date)
    : engine_(engine),
      metrics_(metrics),
      run_(run),
      job_(job),
      report_date_(report_date),
      canvas_{engine, metrics, {}} {}

void SheetFrame::SetUpPaper() {
  const std::optional<SheetPaper> paper = SheetPaperFor(run_.settings.paper_size);
  if (!paper) return;
  metrics_ = *LayoutMetricsFor(paper->layout_paper);
  layout_path_ = (ProgramFolder() / install::kFormatFolder /
                  (std::string(job_.layout_name) + "_" + paper->layout_paper + ".fed"))
                     .string();
  heading_ = DateHeading(job_.heading_kind, report_date_, run_.settings);
  PassOn(engine_.CoSetPrinterDriver({.orientation = Orientation::kLandscape,
                                     .paper = paper->paper,
                                     .source = PaperSource::kPrinterOwn}));
}

// The printer a job goes to. Blanks around the name never belonged to it:
// printers were always matched with both sides trimmed. A name that matches
// no installed printer prints on the default one, so a sheet is never
// lost to a printer renamed or removed since it was chosen.
static std::string ChoosePrinter(const std::string& name) {
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const std::string printer = name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (IsFolderPrinter(printer)) return printer;
  const std::vector<PrinterInfo> installed = ListPrinters();
  // Without a print server there is no list to match against; the engine
  // then tells what it could not reach.
  if (installed.empty()) return printer;
  for (const PrinterInfo& p : installed) {
    if (p.name == printer) return printer;
  }
  return "";
}

bool SheetFrame::StartEngine() {
  const std::string printer = ChoosePrinter(run_.settings.printer_name);
  const int32_t result = engine_.CoInit(printer, layout_path_, job_.job_title);
  if (result == 0) return true;
  // Also logged: on an unattended machine nobody may see the box.
  ShowBatchNotice(PrinterErrorText(result), "");
  PassOn(engine_.CoTerm());
  run_.output_failed = true;
  return false;
}

void SheetFrame::PrintPages(SheetContent& content) {
  // Page numbers read p/page_count with the layout's highest page, whichever
  // pages the list holds. There is no message loop to yield to between
  // pages: the program has no window.
  const int last_page = run_.report.page_count;
  HeadingLookups* headings = nullptr;
  for (int p = 1; p <= last_page; ++p) {
    const auto page = static_cast<int16_t>(p);
    if (!RunPageSelected(run_, job_.print_list, page)) continue;
    const std::string& title = RunPageTitle(run_, job_.title_table, page);
    // The heading names, as the page's title and items, are read once for
    // the run: the sheets and files of every page share them.
    if (headings == nullptr) headings = &RunHeadings(run_);
    const std::vector<PageItem>& items = RunPageItems(run_, page);
    content.StartPage(items);
    for (int sheet = 0; sheet < job_.sheets_per_page; ++sheet) {
      PrintSheet(content, page, title, sheet, items, *headings);
    }
  }
  if (engine_.CoTerm() != 0) run_.output_failed = true;
}

void SheetFrame::Run(SheetContent& content) {
  SetUpPaper();
  if (StartEngine()) PrintPages(content);
}

void SheetFrame::PrintSheet(SheetContent& content, int16_t page, const std::string& title,
                            int sheet, const std::vector<PageItem>& items,
                            HeadingLookups& headings) {
  PassOn(engine_.CoPrintForm(""));
  PassOn(engine_.CoSetLong(PrintProperty::kEngineOwn, 1));
  PassOn(engine_.CoPrintDataField("B_MIDASHI", title));
  PassOn(engine_.CoPrintDataField("M_MIDASHI", heading_));
  PassOn(engine_.CoPrintDataField(
      "PAGE", std::to_string(page) + "/" + std::to_string(run_.report.page_count)));
  PassOn(engine_.CoSetLong(PrintProperty::kColour, kBlack));
  PassOn(engine_.CoSetLine(LineStyle::kSolid, kSheetLineWidth));
  PassOn(engine_.CoSetPattern(1));
  if (page == 1 || !run_.settings.seal_first_page_only) DrawSealBoxes();
  content.PrintRowLabels(canvas_, sheet);

  MajorItemNames names;
  for (const PageItem& item : items) {
    const std::optional<int> placed = PlacedColumn(run_, item, page);
    if (!placed) continue;
    const int column = *placed;
    const std::string c = std::to_string(column);
    // A heading that is not found leaves its field as the layout has it.
    if (auto major = headings.Find(0, item.heading[0])) names[column - 1] = *major;
    if (auto middle = headings.Find(1, item.heading[1])) {
      PassOn(engine_.CoPrintDataField("M_KOMOKU" + c, *middle));
    }
    if (auto minor = headings.Find(2, item.heading[2])) {
      PassOn(engine_.CoPrintDataField("S_KOMOKU" + c, *minor));
    }
    if (auto unit = headings.Find(3, item.heading[3])) {
      PassOn(engine_.CoPrintDataField("TANI" + c, *unit));
    }
    content.PrintItemCells(canvas_, sheet, item, column);
  }

  DrawHeadingBand(canvas_, names);
  PassOn(engine_.CoPrintOut());
}

// Boxes for the seals of those who check the report, from the highest
// number down: each as wide as its title field, from the title's top to
// five title heights below it, with a line under the title.
void SheetFrame::DrawSealBoxes() {
  const int count = run_.settings.seal_count;
  if (count < 1 || count > 4) return;
  for (int j = count; j >= 1; --j) {
    const std::string field = "NAME" + std::to_string(j);
    PassOn(engine_.CoPrintDataField(field, run_.settings.seal_titles[j - 1]));
    const FieldRect r = canvas_.Measure(field);
    PassOn(engine_.CoPrintBox(r.left, r.top, r.right, r.bottom + 5 * (r.bottom - r.top), 0));
    PassOn(engine_.CoPrintLine(r.left, r.bottom, r.right, r.bottom));
  }
}

}  // namespace velmori
