#ifndef VELMORI_PLATFORM_PRINT_OUTPUT_H_
#define VELMORI_PLATFORM_PRINT_OUTPUT_H_

// Where a finished print job goes: a print queue of the print server
// (CUPS), or a folder that receives each job as a PDF file. The system's
// default printer is never changed; a job names its queue itself.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/datetime.h"

namespace velmori {

struct PrinterInfo {
  std::string name;    // the queue name, which the printer setting holds
  std::string driver;  // make and model
  std::string port;    // device URI
  bool is_default = false;
};

// The print queues of the print server, in its order; empty when there is
// none or the server cannot be reached.
std::vector<PrinterInfo> ListPrinters();

// A printer setting that is an absolute path names a folder; any other
// names a print queue, the empty text the server's default queue.
bool IsFolderPrinter(std::string_view printer);

// Throws Failure when a job could not go to `printer`: a folder that is
// missing or cannot be written (err::kPathNotFound, err::kPermissionDenied),
// a queue the server does not know or a server that cannot be reached
// (err::kPathNotFound).
void CheckPrinter(const std::string& printer);

// Writes `pdf` into `folder` as a new file "<title>_<yyyymmdd-hhnnss>_<n>.pdf"
// (n from 1, the first that is free) and returns its path. The file
// appears whole or not at all and never replaces another. Throws Failure
// numbered by FileErrorNumber (err::kDiskFull for a full disk).
std::filesystem::path WritePdfFile(const std::filesystem::path& folder, std::string_view title,
                                   DateTime when, std::string_view pdf);

struct QueueOptions {
  std::string media;  // "A3", "A4" or empty for the queue's default
  int copies = 0;     // 0: the queue's default
};

// Hands `pdf` to `queue` (empty: the default queue) as one job and returns
// the job number. Throws Failure (err::kPathFileAccess) with the server's
// reason when the job is refused; a job begun is then cancelled.
int SubmitPdf(const std::string& queue, const std::string& title, std::string_view pdf,
              const QueueOptions& options);

}  // namespace velmori

#endif  // VELMORI_PLATFORM_PRINT_OUTPUT_H_
