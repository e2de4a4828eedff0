/*
 * Sends finished PDF jobs either to a CUPS queue or into a folder, chosen by IsFolderPrinter from
 * the printer setting. ListPrinters and CheckPrinter ask the print server about its destinations.
 * WritePdfFile builds a name from a cleaned title and a time stamp, writes the whole PDF through
 * WholeFile and then places it under the first free numbered name. SubmitPdf merges the queue's
 * stored options with the job's, creates a job, sends the PDF as its one document and cancels the
 * job when any step is refused.
 */
#include "platform/print/print_output.h"

#include <cups/cups.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/base/error.h"
#include "platform/files/file_failure.h"
#include "platform/files/whole_file.h"

namespace velmori {
namespace {

// Source tag of every Failure thrown here.
constexpr const char* kSource = "print";

// cupsGetNamedDest returns a single destination, so it is freed as a list of one.
struct DestDeleter {
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

// The queue, or the default queue for the empty name; nullptr when the
// server does not know it or cannot be reached.
DestPtr FindQueue(const std::string& queue) {
  return DestPtr(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.empty() ? nullptr : queue.c_str(), nullptr));
}

// Wording for messages, so an empty queue name still reads sensibly.
std::string QueueLabel(const std::string& queue) {
  return queue.empty() ? "the default print queue" : "print queue '" + queue + "'";
}

// The job title as part of a file name: no path separators, no characters
// that other systems refuse in names, no leading dot, not too long.
std::string FileNamePart(std::string_view title) {
  // Only ASCII controls, DEL and the listed characters become '_', one byte for one byte; bytes
  // from 0x80 up pass through, so UTF-8 titles keep their characters.
  std::string part;
  for (char c : title) {
    const auto u = static_cast<unsigned char>(c);
    part += (u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c)) ? '_' : c;
  }
  // Cut at 80 bytes, stepping back over continuation bytes (10xxxxxx) so no character is split: if
  // a 3-byte character starts at byte 79, byte 80 is a continuation and the cut falls at 79.
  if (part.size() > 80) {
    size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80) --cut;
    part.resize(cut);
  }
  if (part.empty()) part = "print";
  if (part[0] == '.') part[0] = '_';
  return part;
}

}  // namespace

std::vector<PrinterInfo> ListPrinters() {
  cups_dest_t* dests = nullptr;
  // On failure the count is 0 and the loop is skipped.
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::vector<PrinterInfo> printers;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& d = dests[i];
    if (d.instance) continue;  // an instance is a set of options, not a printer
    const char* model = cupsGetOption("printer-make-and-model", d.num_options, d.options);
    const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
    printers.push_back({d.name, model ? model : "", uri ? uri : "", d.is_default != 0});
  }
  // The PrinterInfo strings were built from the option texts, so the list can be freed now.
  cupsFreeDests(count, dests);
  return printers;
}

bool IsFolderPrinter(std::string_view printer) { return !printer.empty() && printer[0] == '/'; }

void CheckPrinter(const std::string& printer) {
  if (IsFolderPrinter(printer)) {
    std::error_code ec;
    // Any error from is_directory is dropped, so a path that cannot be examined counts as missing.
    if (!std::filesystem::is_directory(printer, ec)) {
      throw Failure(err::kPathNotFound, kSource, "no such folder: " + printer);
    }
    // Making a file in a folder needs both write and search permission on it.
    if (access(printer.c_str(), W_OK | X_OK) != 0) {
      throw FileFailure(kSource, "cannot write into", printer, errno);
    }
    return;
  }
  if (!FindQueue(printer)) {
    throw Failure(err::kPathNotFound, kSource,
                  QueueLabel(printer) + " is not available: " + cupsLastErrorString());
  }
}

std::filesystem::path WritePdfFile(const std::filesystem::path& folder, std::string_view title,
                                   DateTime when, std::string_view pdf) {
  const CivilTime t = ToCivil(when);
  // "_yyyymmdd-hhmmss_" is 17 bytes with its terminator, well within 32.
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d-%02d%02d%02d_", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  const std::string base = FileNamePart(title) + stamp;
  const auto fail = [&](const std::string& what, int e) {
    throw FileFailure(kSource, what + " in", folder, e);
  };

  WholeFile file;
  if (const int e = file.Create(folder / (base + ".pdf")); e != 0) fail("cannot make a file", e);
  if (const int e = file.Write(pdf); e != 0) fail("cannot write", e);
  if (const int e = file.Finish(); e != 0) fail("cannot write", e);
  // Place fails with EEXIST when the numbered name is taken, so the next n is tried; any other
  // error ends at once. Example: with "_1.pdf" present, the file becomes "_2.pdf".
  for (int n = 1; n <= 9999; ++n) {
    const std::filesystem::path target = folder / (base + std::to_string(n) + ".pdf");
    const int e = file.Place(target);
    if (e == 0) return target;
    if (e != EEXIST) fail("cannot name " + target.filename().string(), e);
  }
  throw Failure(err::kPathFileAccess, kSource,
                "no free file name " + base + "<n>.pdf in " + folder.string());
}

int SubmitPdf(const std::string& queue, const std::string& title, std::string_view pdf,
              const QueueOptions& options) {
  DestPtr dest = FindQueue(queue);
  if (!dest) {
    throw Failure(err::kPathNotFound, kSource,
                  QueueLabel(queue) + " is not available: " + cupsLastErrorString());
  }
  // The queue's own options (lpoptions) first, then this job's.
  int num_options = 0;
  cups_option_t* job_options = nullptr;
  // cupsAddOption replaces an option of the same name, so media and copies added after these win
  // over the queue's own.
  for (int i = 0; i < dest->num_options; ++i) {
    num_options =
        cupsAddOption(dest->options[i].name, dest->options[i].value, num_options, &job_options);
  }
  if (!options.media.empty()) {
    num_options = cupsAddOption("media", options.media.c_str(), num_options, &job_options);
  }
  // Zero or a negative count leaves the queue's default.
  if (options.copies > 0) {
    num_options =
        cupsAddOption("copies", std::to_string(options.copies).c_str(), num_options, &job_options);
  }
  const int job =
      cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, title.c_str(), num_options, job_options);
  // The options are needed only by the create request.
  cupsFreeOptions(num_options, job_options);
  const auto refused = [&](const std::string& step) {
    // Read before cupsCancelJob2, which would replace the server's last error.
    const std::string reason = cupsLastErrorString();
    if (job > 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
    throw Failure(err::kPathFileAccess, kSource,
                  QueueLabel(queue) + " refused the job '" + title + "' (" + step + "): " + reason);
  };
  if (job <= 0) refused("create");
  // The final 1 marks this as the job's last document.
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest->name, job, title.c_str(), CUPS_FORMAT_PDF, 1) !=
      HTTP_STATUS_CONTINUE) {
    refused("start");
  }
  if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) != HTTP_STATUS_CONTINUE) {
    // The open request is closed before the job is cancelled.
    cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name);
    refused("send");
  }
  // Unlike the earlier steps, which answer with an HTTP status, cupsFinishDocument answers with an
  // IPP status.
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name) != IPP_STATUS_OK) refused("finish");
  return job;
}

}  // namespace velmori
