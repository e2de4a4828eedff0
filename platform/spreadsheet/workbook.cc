// Workbooks and sheets over the office's UNO interfaces.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XNamedRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <com/sun/star/util/XCloseable.hpp>
#include <utility>
#include <vector>

#include "platform/files/file_modes.h"
#include "platform/spreadsheet/office.h"
#include "platform/spreadsheet/spreadsheet.h"

namespace velmori {

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace {

// Wraps an ASCII name and a value as one UNO property. The load and store calls below take their
// arguments in this form.
css::beans::PropertyValue Property(const char* name, const css::uno::Any& value) {
  css::beans::PropertyValue p;
  p.Name = OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

// Copies the vector into the UNO sequence type that loadComponentFromURL and storeToURL expect.
// The length is cast to sal_Int32 because UNO sequences count with that type.
css::uno::Sequence<css::beans::PropertyValue> Args(
    const std::vector<css::beans::PropertyValue>& args) {
  return css::uno::Sequence<css::beans::PropertyValue>(args.data(),
                                                       static_cast<sal_Int32>(args.size()));
}

// Gives the extension with its dot, lowered one byte at a time, so "Book.XLSX" gives ".xlsx". A
// path without an extension gives "".
std::string LowerExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// The export filter of a file kind; "" lets the office write its own
// format.
std::string FilterForExtension(const std::string& ext) {
  // The comparisons are exact, so callers pass the output of LowerExtension rather than the raw
  // extension.
  if (ext == ".xls") return "MS Excel 97";
  if (ext == ".xlsx") return "Calc MS Excel 2007 XML";
  return "";
}

// Turns a zero-based column into spreadsheet letters in bijective base 26, built from the last
// letter forward. Column 0 gives c=1 and so "A". Column 25 gives c=26 and so "Z". Column 27 gives
// c=28, which yields 'B', then c=1 yields 'A', so the result is "AB". A column below zero never
// enters the loop and gives "".
std::string ColumnLetters(sal_Int32 column) {
  std::string letters;
  for (sal_Int32 c = column + 1; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters;
}

// Compares lengths first, then each pair of bytes after std::tolower. In the default C locale only
// A to Z fold, and the bytes of other UTF-8 letters must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The state of one workbook. Every Worksheet::Ref taken from the workbook shares it, so it
// outlives a moved or destroyed Workbook object. Once Close has emptied `document`, those sheets
// fail with the "closed" message.
struct Workbook::Impl {
  Reference<css::lang::XComponent> document;
  std::filesystem::path path;
  std::string filter;  // export filter of the file it came from
  // Set only by Open. SaveAs uses it to choose the filter recorded here over one taken from the
  // target's extension.
  bool from_file = false;
  // The value of office::Generation() when the document was loaded. Document and Close compare it
  // with the current value, and a difference is treated as the office having ended.
  uint64_t generation = 0;

  // Gives the quoted absolute path for an opened file and "a new workbook" for one from Create.
  // Every error message uses it.
  std::string Label() const { return path.empty() ? "a new workbook" : "'" + path.string() + "'"; }

  // The document, when the workbook is still open in the office that
  // opened it.
  const Reference<css::lang::XComponent>& Document() const {
    // Checks for a closed document before checking the office's generation. The methods below call
    // this before they touch the office, so a stale document fails with a Failure here rather than
    // inside a UNO call.
    if (!document.is()) {
      throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                    "The workbook " + Label() + " is closed.");
    }
    if (generation != office::Generation()) {
      throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                    "The workbook " + Label() + " was lost: its office has ended.");
    }
    return document;
  }

  // Swapping the reference out first empties `document` even if closing throws. A second call, or
  // the destructor after an explicit Close, then returns at once.
  void Close() noexcept {
    if (!document.is()) return;
    Reference<css::lang::XComponent> doc;
    std::swap(doc, document);
    // The reference is dropped without any call into an office whose generation has moved on.
    if (generation != office::Generation()) return;  // went with its office
    try {
      // Uses XCloseable::close where the component offers it and falls back to dispose otherwise.
      const Reference<css::util::XCloseable> closeable(doc, UNO_QUERY);
      if (closeable.is()) {
        closeable->close(true);
      } else {
        doc->dispose();
      }
    } catch (const css::uno::Exception&) {
      // A document that will not close goes with the office at its end.
      office::CheckAlive();
    }
  }
};

// A sheet handle together with the workbook it belongs to. `name` is a cached copy in the
// workbook's own spelling, kept in step by Rename.
struct Worksheet::Ref {
  std::shared_ptr<Workbook::Impl> book;
  Reference<css::sheet::XSpreadsheet> sheet;
  std::string name;

  std::string Label() const { return "the sheet '" + name + "' of " + book->Label(); }

  // The cells that `cell` names on this sheet.
  Reference<css::table::XCellRange> Range(std::string_view cell) const {
    // Checking first makes a closed or orphaned workbook fail with its own message before the
    // sheet reference is used.
    book->Document();
    try {
      return sheet->getCellRangeByName(office::FromUtf8(cell));
    } catch (const css::uno::RuntimeException& e) {
      // The office answers an unknown name this way, and a lost office too.
      office::CheckAlive();
      // After CheckAlive, a changed generation is reported as an unreachable office. Any other
      // RuntimeException is reported as an unknown cell name.
      if (book->generation != office::Generation()) {
        throw office::FailureFrom(err::kApplicationDefined,
                                  "Cannot reach the cell '" + std::string(cell) + "' of " + Label(),
                                  e);
      }
      throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                    Label() + " has no cell named '" + std::string(cell) + "'.");
    }
  }

  // Every cell of the range, row by row.
  template <typename Fn>
  void ForEachCell(std::string_view cell, const char* doing, Fn fn) const {
    // Offsets run relative to the range, and getCellByPosition takes the column first. So "B2:C3"
    // visits B2, C2, B3 and C3. UNO exceptions raised by `fn` are also wrapped, with `doing` in
    // the message.
    const Reference<css::table::XCellRange> range = Range(cell);
    try {
      const css::table::CellRangeAddress a =
          Reference<css::sheet::XCellRangeAddressable>(range, UNO_QUERY_THROW)->getRangeAddress();
      // Both bounds are inclusive, so a single cell gives exactly one call.
      for (sal_Int32 r = 0; r <= a.EndRow - a.StartRow; ++r) {
        for (sal_Int32 c = 0; c <= a.EndColumn - a.StartColumn; ++c) {
          fn(range->getCellByPosition(c, r));
        }
      }
    } catch (const css::uno::Exception& e) {
      throw office::FailureFrom(
          err::kApplicationDefined,
          std::string("Cannot ") + doing + " the cell '" + std::string(cell) + "' of " + Label(),
          e);
    }
  }
};

Workbook::Workbook(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
// The workbook being replaced is closed before it takes the other's state. Sheets still holding
// the old Impl then fail on their next use.
Workbook& Workbook::operator=(Workbook&& other) noexcept {
  if (this != &other) {
    if (impl_) impl_->Close();
    impl_ = std::move(other.impl_);
  }
  return *this;
}
// A moved-from workbook has a null impl_ and closes nothing.
Workbook::~Workbook() {
  if (impl_) impl_->Close();
}

Workbook Workbook::Open(const std::filesystem::path& path) {
  auto impl = std::make_shared<Impl>();
  // The path is made absolute first, so the checks, the messages and FileUrl all use the full
  // path.
  impl->path = std::filesystem::absolute(path);
  impl->from_file = true;
  std::error_code ec;
  // The error_code overload keeps filesystem errors from throwing. A missing path, a directory or
  // an unreadable location all end as kFileNotFound.
  if (!std::filesystem::is_regular_file(impl->path, ec)) {
    throw Failure(err::kFileNotFound, kSpreadsheetSource,
                  "Cannot open the workbook " + impl->Label() + ": there is no such file.");
  }
  const std::string what = "Cannot open the workbook " + impl->Label();
  try {
    const Reference<css::frame::XDesktop2> desktop = office::Desktop();
    // Read after Desktop() returns and before the load. This is the value that Document and Close
    // later compare against.
    impl->generation = office::Generation();
    // Loads in a hidden window, with macros never run and links not updated.
    const auto args = Args({
        Property("Hidden", css::uno::Any(true)),
        Property("MacroExecutionMode", css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        Property("UpdateDocMode", css::uno::Any(css::document::UpdateDocMode::NO_UPDATE)),
    });
    impl->document =
        desktop->loadComponentFromURL(office::FileUrl(impl->path.string()), "_blank", 0, args);
  } catch (const css::uno::Exception& e) {
    throw office::FailureFrom(err::kApplicationDefined, what, e);
  }
  if (!impl->document.is()) {
    throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                  what + ": the office cannot read it.");
  }
  // The office read the file, but not as a spreadsheet. No Workbook owns this Impl yet, so it must
  // be closed by hand or the document stays open in the office.
  if (!Reference<css::sheet::XSpreadsheetDocument>(impl->document, UNO_QUERY).is()) {
    impl->Close();
    throw Failure(err::kApplicationDefined, kSpreadsheetSource, what + ": it is no workbook.");
  }
  // .xls and .xlsx get fixed export filters, and .ods keeps "" so the office writes its own
  // format. Any other extension takes the FilterName from the model's load arguments. If there is
  // none, the filter stays "".
  const std::string ext = LowerExtension(impl->path);
  impl->filter = FilterForExtension(ext);
  if (impl->filter.empty() && ext != ".ods") {
    // Another kind of file: written back with the filter it was read with.
    try {
      const Reference<css::frame::XModel> model(impl->document, UNO_QUERY_THROW);
      for (const css::beans::PropertyValue& p : model->getArgs()) {
        OUString name;
        // If the value is not a string, `>>=` fails and the filter is left unchanged.
        if (p.Name == "FilterName" && (p.Value >>= name)) impl->filter = office::ToUtf8(name);
      }
    } catch (const css::uno::Exception& e) {
      impl->Close();
      throw office::FailureFrom(err::kApplicationDefined, what, e);
    }
  }
  return Workbook(std::move(impl));
}

Workbook Workbook::Create() {
  auto impl = std::make_shared<Impl>();
  try {
    const Reference<css::frame::XDesktop2> desktop = office::Desktop();
    impl->generation = office::Generation();
    const auto args = Args({Property("Hidden", css::uno::Any(true))});
    // This factory URL makes a new, empty spreadsheet document. `path` stays empty and `from_file`
    // false.
    impl->document = desktop->loadComponentFromURL("private:factory/scalc", "_blank", 0, args);
  } catch (const css::uno::Exception& e) {
    throw office::FailureFrom(err::kApplicationDefined, "Cannot make a new workbook", e);
  }
  if (!impl->document.is()) {
    throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                  "Cannot make a new workbook: the office gave none.");
  }
  try {
    // One sheet, as the link workbook needs no more.
    const Reference<css::sheet::XSpreadsheets> sheets =
        Reference<css::sheet::XSpreadsheetDocument>(impl->document, UNO_QUERY_THROW)->getSheets();
    const Reference<css::container::XIndexAccess> by_index(sheets, UNO_QUERY_THROW);
    // Removes sheets from the end until one is left, since the count a new document starts with is
    // the office's own.
    while (by_index->getCount() > 1) {
      const Reference<css::container::XNamed> last(by_index->getByIndex(by_index->getCount() - 1),
                                                   UNO_QUERY_THROW);
      sheets->removeByName(last->getName());
    }
  } catch (const css::uno::Exception& e) {
    impl->Close();
    throw office::FailureFrom(err::kApplicationDefined, "Cannot make a new workbook", e);
  }
  return Workbook(std::move(impl));
}

// Returns the first sheet whose name equals `name` ignoring case. The sheet is fetched by the
// office's exact name, and that name is cached.
Worksheet Workbook::Sheet(std::string_view name) {
  const std::string what = "Cannot take the sheet '" + std::string(name) + "' of " + impl_->Label();
  try {
    const Reference<css::sheet::XSpreadsheets> sheets =
        Reference<css::sheet::XSpreadsheetDocument>(impl_->Document(), UNO_QUERY_THROW)
            ->getSheets();
    // Sheet names are matched without regard to case, as the workbook's
    // own application does.
    for (const OUString& candidate : sheets->getElementNames()) {
      const std::string text = office::ToUtf8(candidate);
      if (!EqualsIgnoringAsciiCase(text, name)) continue;
      auto ref = std::make_shared<Worksheet::Ref>();
      ref->book = impl_;
      ref->sheet.set(sheets->getByName(candidate), UNO_QUERY_THROW);
      ref->name = text;
      return Worksheet(std::move(ref));
    }
  } catch (const css::uno::Exception& e) {
    throw office::FailureFrom(err::kApplicationDefined, what, e);
  }
  // Reached only when no name matched, and reported as a subscript out of range.
  throw Failure(err::kSubscriptOutOfRange, kSpreadsheetSource,
                "The workbook " + impl_->Label() + " has no sheet '" + std::string(name) + "'.");
}

// Takes index 0. An empty sheet collection makes getByIndex throw, and that error is wrapped like
// the others.
Worksheet Workbook::FirstSheet() {
  const std::string what = "Cannot take the first sheet of " + impl_->Label();
  try {
    const Reference<css::container::XIndexAccess> sheets(
        Reference<css::sheet::XSpreadsheetDocument>(impl_->Document(), UNO_QUERY_THROW)
            ->getSheets(),
        UNO_QUERY_THROW);
    auto ref = std::make_shared<Worksheet::Ref>();
    ref->book = impl_;
    ref->sheet.set(sheets->getByIndex(0), UNO_QUERY_THROW);
    ref->name =
        office::ToUtf8(Reference<css::container::XNamed>(ref->sheet, UNO_QUERY_THROW)->getName());
    return Worksheet(std::move(ref));
  } catch (const css::uno::Exception& e) {
    throw office::FailureFrom(err::kApplicationDefined, what, e);
  }
}

void Workbook::DefineName(std::string_view name, const Worksheet& sheet, std::string_view address) {
  // Resolving the address first rejects an unknown cell before any name is made. The content is
  // then rebuilt from the resolved address rather than from the caller's text.
  const Reference<css::table::XCellRange> range = sheet.ref_->Range(address);
  const std::string what =
      "Cannot define the name '" + std::string(name) + "' in " + impl_->Label();
  try {
    const css::table::CellRangeAddress a =
        Reference<css::sheet::XCellRangeAddressable>(range, UNO_QUERY_THROW)->getRangeAddress();
    // Absolute, so the name keeps its cell wherever a formula uses it.
    std::string sheet_name = sheet.Name();
    std::string quoted = "'";
    // Doubles each apostrophe, so the sheet Bob's becomes 'Bob''s'.
    for (char c : sheet_name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    quoted += "'";
    // For B2:C3 on the sheet Data this gives $'Data'.$B$2:$C$3. A single cell stops after the
    // first part.
    std::string content =
        "$" + quoted + ".$" + ColumnLetters(a.StartColumn) + "$" + std::to_string(a.StartRow + 1);
    if (a.EndColumn != a.StartColumn || a.EndRow != a.StartRow) {
      content += ":$" + ColumnLetters(a.EndColumn) + "$" + std::to_string(a.EndRow + 1);
    }
    const Reference<css::beans::XPropertySet> props(impl_->Document(), UNO_QUERY_THROW);
    Reference<css::sheet::XNamedRanges> names;
    // If the property does not hold an XNamedRanges, `names` stays empty and the check below
    // throws.
    props->getPropertyValue("NamedRanges") >>= names;
    if (!names.is()) {
      throw Failure(err::kApplicationDefined, kSpreadsheetSource,
                    what + ": the workbook keeps no names.");
    }
    // The base address is the range's first cell, and the type 0 sets no special flags.
    names->addNewByName(office::FromUtf8(name), office::FromUtf8(content),
                        css::table::CellAddress(a.Sheet, a.StartColumn, a.StartRow), 0);
  } catch (const css::uno::Exception& e) {
    throw office::FailureFrom(err::kApplicationDefined, what, e);
  }
}

void Workbook::Recalculate() {
  try {
    // calculateAll recomputes every formula, not only those marked as changed.
    Reference<css::sheet::XCalculatable>(impl_->Document(), UNO_QUERY_THROW)->calculateAll();
  } catch (const css::uno::Exception& e) {
    throw office::FailureFrom(err::kApplicationDefined,
                              "Cannot recalculate the workbook " + impl_->Label(), e);
  }
}

void Workbook::SaveAs(const std::filesystem::path& path) {
  const std::filesystem::path target = std::filesystem::absolute(path);
  const std::string what =
      "Cannot save the workbook " + impl_->Label() + " as '" + target.string() + "'";
  // An opened workbook keeps the filter of its source whatever the target's extension. A created
  // one goes by the target, so "out.xlsx" gets the Excel 2007 XML filter and "out.ods" gets none.
  const std::string filter =
      impl_->from_file ? impl_->filter : FilterForExtension(LowerExtension(target));
  // The office makes its files for this account alone, and keeps the mode
  // of a file it writes over: a new workbook is made here first, so that
  // it gets the mode any new file of the program gets. A failed save
  // leaves nothing of it.
  const int made =
      open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnFileMode);
  if (made >= 0) {
    // The mode given to open is reduced by the process umask, so it is set again on the
    // descriptor.
    SetMode(made, kOwnFileMode);
    close(made);
  }
  // Removes only a file this call made. A file that existed before and was written over is left in
  // place.
  const auto forget_made = [&] {
    if (made >= 0) unlink(target.c_str());
  };
  try {
    std::vector<css::beans::PropertyValue> args{Property("Overwrite", css::uno::Any(true))};
    if (!filter.empty()) {
      args.push_back(Property("FilterName", css::uno::Any(office::FromUtf8(filter))));
    }
    Reference<css::frame::XStorable>(impl_->Document(), UNO_QUERY_THROW)
        ->storeToURL(office::FileUrl(target.string()), Args(args));
  } catch (const css::uno::Exception& e) {
    forget_made();
    throw office::FailureFrom(err::kApplicationDefined, what, e);
  } catch (...) {
    forget_made();
    throw;
  }
}

// Later calls, and the destructor, do nothing more. Sheets taken from this workbook fail from then
// on.
void Workbook::Close() {
  if (impl_) impl_->Close();
}

// The path is empty for a workbook from Create.
const std::filesystem::path& Workbook::path() const { return impl_->path; }

Worksheet::Worksheet(std::shared_ptr<Ref> ref) : ref_(std::move(ref)) {}

// Writes the same value to every cell of the range, so "A1:A3" gets three copies.
void Worksheet::SetNumber(std::string_view cell, double value) {
  ref_->ForEachCell(cell, "write",
                    [value](const Reference<css::table::XCell>& c) { c->setValue(value); });
}

// Converts the text once, outside the loop. setString stores it as text, so "12" stays text rather
// than becoming a number.
void Worksheet::SetText(std::string_view cell, std::string_view text) {
  const OUString s = office::FromUtf8(text);
  ref_->ForEachCell(cell, "write", [&s](const Reference<css::table::XCell>& c) {
    Reference<css::text::XTextRange>(c, UNO_QUERY_THROW)->setString(s);
  });
}

// Each cell of the range gets the same formula string.
void Worksheet::SetFormula(std::string_view cell, std::string_view formula) {
  const OUString s = office::FromUtf8(formula);
  ref_->ForEachCell(cell, "write",
                    [&s](const Reference<css::table::XCell>& c) { c->setFormula(s); });
}

CellValue Worksheet::Read(std::string_view cell) const {
  const Reference<css::table::XCellRange> range = ref_->Range(cell);
  CellValue value;
  try {
    const css::table::CellRangeAddress a =
        Reference<css::sheet::XCellRangeAddressable>(range, UNO_QUERY_THROW)->getRangeAddress();
    // Only a single cell has a value, so a range such as "A1:B2" is refused.
    if (a.EndColumn != a.StartColumn || a.EndRow != a.StartRow) {
      throw Failure(err::kTypeMismatch, kSpreadsheetSource,
                    "The cell '" + std::string(cell) + "' of " + ref_->Label() +
                        " stands for several cells and has no single value.");
    }
    const Reference<css::table::XCell> c = range->getCellByPosition(0, 0);
    const auto text = [&c] {
      return office::ToUtf8(Reference<css::text::XTextRange>(c, UNO_QUERY_THROW)->getString());
    };
    switch (c->getType()) {
      // An empty cell leaves `value` as it was default-constructed.
      case css::table::CellContentType_EMPTY: break;
      case css::table::CellContentType_VALUE:
        value.kind = CellValue::Kind::kNumber;
        value.number = c->getValue();
        break;
      case css::table::CellContentType_TEXT:
        value.kind = CellValue::Kind::kText;
        value.text = text();
        break;
      // For a formula, its result type decides the kind. A result that is neither a value nor a
      // string is returned as kError with the cell's text. That includes the 0 left when the
      // property does not give an integer.
      default: {  // a formula: what it gives
        sal_Int32 result = 0;
        Reference<css::beans::XPropertySet>(c, UNO_QUERY_THROW)
            ->getPropertyValue("FormulaResultType2") >>= result;
        if (result == css::sheet::FormulaResult::VALUE) {
          value.kind = CellValue::Kind::kNumber;
          value.number = c->getValue();
        } else if (result == css::sheet::FormulaResult::STRING) {
          value.kind = CellValue::Kind::kText;
          value.text = text();
        } else {
          value.kind = CellValue::Kind::kError;
          value.text = text();
        }
        break;
      }
    }
  } catch (const css::uno::Exception& e) {
    throw office::FailureFrom(
        err::kApplicationDefined,
        "Cannot read the cell '" + std::string(cell) + "' of " + ref_->Label(), e);
  }
  return value;
}

void Worksheet::Rename(std::string_view name) {
  try {
    ref_->book->Document();
    // The cached name changes only after the office accepts the new one, so a failed rename leaves
    // Name() as it was.
    Reference<css::container::XNamed>(ref_->sheet, UNO_QUERY_THROW)
        ->setName(office::FromUtf8(name));
    ref_->name = std::string(name);
  } catch (const css::uno::Exception& e) {
    throw office::FailureFrom(err::kApplicationDefined,
                              "Cannot rename " + ref_->Label() + " to '" + std::string(name) + "'",
                              e);
  }
}

// Returns the cached name without asking the office.
std::string Worksheet::Name() const { return ref_->name; }

// These functions pass straight through to the office namespace.
void PrepareOffice() noexcept { office::Prepare(); }
void ShutDownOffice() noexcept { office::ShutDown(); }
void EndOfficeInBackground() noexcept { office::EndInBackground(); }
bool OfficeInstalled() { return office::OfficeInstalled(); }
std::string OfficeProgramPath() { return office::ProgramPath(); }
void SetOfficeProgramForTest(const std::string& program) {
  office::SetOfficeProgramForTest(program);
}
bool OfficeRunning() { return office::Running(); }
std::size_t OfficeStartCount() { return office::StartCount(); }
std::filesystem::path OfficeProfileFolder() { return office::Profile(); }
std::vector<std::filesystem::path> OfficeSockets() { return office::Sockets(); }

}  // namespace velmori
