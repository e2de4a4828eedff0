// demo-setup: the steps of the demonstration (scripts/demo.sh) that are
// more than a command line: filling a new installation with the
// demonstration plant, replaying the plant's schedule of batch runs, the
// scheduled printing, and the closing summary.
//
//   demo-setup fill INSTALL DEMO START [--no-excel]
//       Fills the empty installation INSTALL (made by mkinstall): tags,
//       layouts, settings, link workbook, and the ODBC data source in DEMO
//       (odbc.ini, odbcinst.ini, lab.sqlite); sheets print to DEMO/PDF and
//       CSV files go to DEMO/CSV. START ("yyyy/mm/dd hh:nn") is the first
//       minute of raw data; the business year ends with its month.
//   demo-setup replay INSTALL FIRST LAST
//       Runs fivecount (with halfcount) for every 5-minute slot from FIRST
//       to LAST and 集計 at minute 1 of every hour, showing progress.
//   demo-setup print INSTALL NOW
//       autoprint at NOW, as the morning's scheduled run for yesterday;
//       then, unless NOW is the first of a month, autoprint once more as it
//       will run on the next first of the month, for the monthly and
//       yearly sheets of this month (its daily sheets left out).
//   demo-setup summary INSTALL DEMO DAY
//       Where the sheets and CSV files are, and what was made.
//
// The programs run get this process's environment (ODBCINI, ODBCSYSINI).

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/config/config_keys.h"
#include "core/config/install_names.h"
#include "platform/base/error.h"
#include "platform/profile/profile.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "tools/demo_setup/demo_plant.h"
#include "tools/demo_setup/demo_summary.h"
#include "tools/demo_setup/plant_schedule.h"
#include "tools/tool_main.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

int Usage() {
  std::fprintf(stderr,
               "usage: demo-setup fill INSTALL DEMO START [--no-excel]\n"
               "       demo-setup replay INSTALL FIRST LAST\n"
               "       demo-setup print INSTALL NOW\n"
               "       demo-setup summary INSTALL DEMO DAY\n");
  return 2;
}

DateTime Parse(const char* text) {
  DateTime t;
  if (!ParseDateTime(text, &t)) {
    throw Failure(err::kTypeMismatch, "demo-setup", std::string("not a date and time: ") + text);
  }
  return t;
}

int Fill(const fs::path& install, const fs::path& demo, DateTime start, bool with_excel) {
  DemoPlantOptions o;
  o.install = fs::absolute(install);
  o.pdf_folder = fs::absolute(demo / "PDF");
  o.csv_folder = fs::absolute(demo / "CSV");
  o.odbc_folder = fs::absolute(demo);
  o.start = start;
  o.last_month_of_year = ToCivil(start).month;
  o.with_excel = with_excel;
  FillDemoPlant(o);
  std::printf("   %zu tags, 2 pages of daily, monthly and yearly reports%s\n",
              DemoTags(with_excel).size(),
              with_excel ? ", link workbook LX_Format/Format.xls" : "");
  return 0;
}

int Replay(const fs::path& install, DateTime first, DateTime last) {
  // On a terminal one line counts up; into a file, a line every six hours.
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  ReplaySchedule(install, first, last, 1, {}, [terminal](const ReplayStep& s) {
    const bool last_slot = s.slots_done == s.slots_total;
    if (!terminal && s.slot_end.seconds % (6 * 3600) != 0 && !last_slot) return;
    std::printf("%s   %s   fivecount %3d/%d slots   集計 %2d hours%s", terminal ? "\r" : "",
                FormatDateTime(s.slot_end, "yyyy/mm/dd hh:nn").c_str(), s.slots_done, s.slots_total,
                s.hours_done, terminal && !last_slot ? "" : "\n");
    std::fflush(stdout);
  });
  return 0;
}

int Print(const fs::path& install, DateTime now) {
  int status = RunProgramAt(install, "autoprint", now);
  if (status != 0) return status;
  const CivilTime c = ToCivil(now);
  if (c.day == 1) return 0;  // the monthly and yearly sheets were due today
  const std::string ini = (install / install::kConfigFile).string();
  const DateTime first_of_next = MakeDateTime(c.year, c.month + 1, 1, 6, 0);
  std::printf("   and as on %s, for the month's and the year's sheets\n",
              FormatDateTime(first_of_next, "yyyy/mm/dd").c_str());
  ProfileWriteString(ini, keys::kDailyReportScheduled.section, keys::kDailyReportScheduled.key,
                     "0");
  status = RunProgramAt(install, "autoprint", first_of_next);
  ProfileWriteString(ini, keys::kDailyReportScheduled.section, keys::kDailyReportScheduled.key,
                     "1");
  return status;
}

int Main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "fill" && (argc == 5 || (argc == 6 && std::strcmp(argv[5], "--no-excel") == 0))) {
    return Fill(argv[2], argv[3], Parse(argv[4]), argc == 5);
  }
  if (command == "replay" && argc == 5) return Replay(argv[2], Parse(argv[3]), Parse(argv[4]));
  if (command == "print" && argc == 4) return Print(argv[2], Parse(argv[3]));
  if (command == "summary" && argc == 5) {
    const fs::path demo = argv[3];
    std::fputs(
        DemoSummary(argv[2], fs::absolute(demo / "PDF"), fs::absolute(demo / "CSV"), Parse(argv[4]))
            .c_str(),
        stdout);
    return 0;
  }
  return Usage();
}

}  // namespace
}  // namespace velmori

int main(int argc, char** argv) {
  // On a new line: the replay's progress line may still be open.
  return velmori::RunTool("\ndemo-setup", [&] { return velmori::Main(argc, argv); });
}
