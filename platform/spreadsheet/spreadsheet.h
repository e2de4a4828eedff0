#ifndef VELMORI_PLATFORM_SPREADSHEET_SPREADSHEET_H_
#define VELMORI_PLATFORM_SPREADSHEET_SPREADSHEET_H_

// Spreadsheet workbooks computed by a headless office (LibreOffice Calc):
// open a workbook file, write and read cells by name, let its formulas
// compute, save a copy. The office is one process per program, started
// when a workbook is first needed and kept for the workbooks after it, so
// a pass over many cells pays its slow start once. ShutDownOffice ends it;
// a program that ends with the office still up ends it on the way out.
//
// Every failure is a Failure with the source "Spreadsheet" whose
// description names the file and, for a cell, the cell.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmori {

inline constexpr const char* kSpreadsheetSource = "Spreadsheet";

// A cell as read: empty, a number (also a formula's numeric result), a
// text, or a formula's error (its text is what the cell shows, "#VALUE!").
struct CellValue {
  enum class Kind { kEmpty, kNumber, kText, kError };
  Kind kind = Kind::kEmpty;
  double number = 0;
  std::string text;
};

class Worksheet;

class Workbook {
 public:
  // Opens an existing workbook hidden, with its macros never run and its
  // links not updated. A missing file fails with err::kFileNotFound.
  static Workbook Open(const std::filesystem::path& path);
  // A new workbook with one empty sheet (tools and tests make the link
  // workbook this way).
  static Workbook Create();

  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;
  // Closes the workbook when it is still open; never throws.
  ~Workbook();

  // The sheet of that name; none fails with err::kSubscriptOutOfRange.
  Worksheet Sheet(std::string_view name);
  Worksheet FirstSheet();

  // Gives the workbook a name for one cell or range of a sheet ("B3",
  // "B3:C4"), which Worksheet then reaches by that name.
  void DefineName(std::string_view name, const Worksheet& sheet, std::string_view address);

  // Computes every formula anew.
  void Recalculate();
  // Writes the workbook to `path` (replacing a file there) in the format of
  // the file it was opened from; a new workbook in the format that the
  // target's extension names (.xls, .xlsx, .ods). The workbook stays open
  // and keeps its own file.
  void SaveAs(const std::filesystem::path& path);
  // Closes the workbook; later calls on it or its sheets fail. Closing a
  // closed workbook does nothing.
  void Close();

  // The file it was opened from; empty for a new workbook.
  const std::filesystem::path& path() const;

 private:
  friend class Worksheet;
  struct Impl;
  explicit Workbook(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

// One sheet of an open workbook. A cell is named as the sheet's Range
// knows it: a name defined in the workbook (or on the sheet), or an
// address such as "B3". A name that stands for several cells is written
// to every cell and cannot be read.
class Worksheet {
 public:
  void SetNumber(std::string_view cell, double value);
  // The text as it is, never read as a number or formula.
  void SetText(std::string_view cell, std::string_view text);
  // A formula in the office's English notation, "=IN1*2+IN2".
  void SetFormula(std::string_view cell, std::string_view formula);
  CellValue Read(std::string_view cell) const;

  void Rename(std::string_view name);
  std::string Name() const;

 private:
  friend class Workbook;
  struct Ref;
  explicit Worksheet(std::shared_ptr<Ref> ref);
  std::shared_ptr<Ref> ref_;
};

// Starts this program's office in the background when none runs, so that a
// pass that needs it soon finds it up: it takes a quarter of a second or
// more to come up, which the program spends on other work meanwhile. A
// start that fails here is tried again, and told, by the first workbook
// opened.
void PrepareOffice() noexcept;

// Ends this program's office process, telling it to terminate and killing
// it when it does not end in time, and forgets every open workbook. The
// next workbook starts a new one. Never throws; nothing happens when no
// office runs.
void ShutDownOffice() noexcept;

// As ShutDownOffice, but returns without waiting for the office to go: the
// program goes on with its own work meanwhile, and waits for it before it
// starts another office or exits.
void EndOfficeInBackground() noexcept;

// Whether the office is installed; the spreadsheet routines fail without
// it. A test makes it `program` (a missing one, say); empty returns to the
// installed office.
bool OfficeInstalled();
std::string OfficeProgramPath();
void SetOfficeProgramForTest(const std::string& program);

// Whether this program has an office process now, and how many it has
// started in all; for tests and diagnostics.
bool OfficeRunning();
std::size_t OfficeStartCount();
// The profile folder the office runs on, beneath the run folder; empty
// before the first start. It stays when the office ends, for the next start.
std::filesystem::path OfficeProfileFolder();
// The socket files the office listens on while it runs: its connection,
// and the one through which a second office on the profile would hand its
// work to it. Empty before the first start.
std::vector<std::filesystem::path> OfficeSockets();

}  // namespace velmori

#endif  // VELMORI_PLATFORM_SPREADSHEET_SPREADSHEET_H_
