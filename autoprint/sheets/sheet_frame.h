#ifndef VELMORI_AUTOPRINT_SHEETS_SHEET_FRAME_H_
#define VELMORI_AUTOPRINT_SHEETS_SHEET_FRAME_H_

// What every report sheet printer does around its rows: the paper and
// layout, the engine job, the pages of the print list, and on every sheet
// the title, date heading, page number, seal boxes, item headings and the
// band of major items. A printer adds its row labels and the cells of each
// item through SheetContent.
//
// The job goes to the configured printer by name; the system's default
// printer is never switched, so there is nothing to save and write back,
// and two programs printing at once cannot take each other's printer.

#include <cstdint>
#include <string>
#include <vector>

#include "autoprint/report_page.h"
#include "autoprint/report_state.h"
#include "autoprint/sheets/sheet_canvas.h"
#include "platform/print/print_engine.h"
#include "platform/text/datetime.h"

namespace velmori {

// The text "プリンタエラー　エラーNO:" and the engine's number, shown (and
// logged) when a job does not start.
std::string PrinterErrorText(int32_t result);

// The date heading of M_MIDASHI: the period date of the report kind in the
// western or era form, and on daily sheets with the weather field on, a
// blank weather field after it.
std::string DateHeading(ReportKind report_kind, DateTime report_date, const RunSettings& settings);

// What tells one printer's sheets apart.
struct SheetJob {
  const char* layout_name;  // "DFmt", "WFmt", "MFmt", "YFmt"
  const char* job_title;    // the job's name in the print queue
  const char* print_list;   // 日報出力ページ, ...
  const char* title_table;  // 日報ページタイトル, ...
  ReportKind heading_kind;  // report kind of the date heading
  int sheets_per_page;
};

class SheetContent {
 public:
  virtual ~SheetContent() = default;
  // Before the sheets of a page, with the page's items: what they show can
  // be read for the whole page at once.
  virtual void StartPage(const std::vector<PageItem>& /*items*/) {}
  // LABEL1 onward of sheet `sheet` (from 0) of a page.
  virtual void PrintRowLabels(SheetCanvas& canvas, int sheet) = 0;
  // The values and totals of an item, after its headings.
  virtual void PrintItemCells(SheetCanvas& canvas, int sheet, const PageItem& item, int column) = 0;
};

class SheetFrame {
 public:
  // `metrics` are the printer's own: a paper size without layouts leaves
  // them as an earlier call set them.
  SheetFrame(PrintEngine& engine, LayoutMetrics& metrics, AutoprintRun& run, const SheetJob& job,
             DateTime report_date);

  // The paper's metrics, layout path and date heading, and the paper
  // set-up of the job (see SheetPaperFor). A paper size without layouts
  // sets none of them: the empty layout path makes the engine refuse the
  // job.
  void SetUpPaper();
  // Starts the job. When the engine refuses, the printer error is shown
  // and logged, the job ended, the run's output marked as failed, and
  // false returned: nothing is printed.
  bool StartEngine();
  // The sheets of every page from 1 to page_count that the print list
  // holds, then the end of the job. A job the engine cannot deliver (it
  // logs why) marks the run's output as failed.
  void PrintPages(SheetContent& content);

  // SetUpPaper, StartEngine and PrintPages.
  void Run(SheetContent& content);

 private:
  void PrintSheet(SheetContent& content, int16_t page, const std::string& title, int sheet,
                  const std::vector<PageItem>& items, HeadingLookups& headings);
  void DrawSealBoxes();

  PrintEngine& engine_;
  LayoutMetrics& metrics_;
  AutoprintRun& run_;
  const SheetJob& job_;
  DateTime report_date_;
  std::string layout_path_;
  std::string heading_;
  SheetCanvas canvas_;
};

}  // namespace velmori

#endif  // VELMORI_AUTOPRINT_SHEETS_SHEET_FRAME_H_
