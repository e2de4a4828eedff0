#ifndef VELMORI_TOOLS_DEMO_SETUP_DEMO_PLANT_H_
#define VELMORI_TOOLS_DEMO_SETUP_DEMO_PLANT_H_

// The demonstration plant: a small building's energy and water
// management, filled into an empty installation (made by mkinstall). It
// has a tag of every kind the system knows, two report pages of each
// report kind with titles and print lists, printing to a folder of PDF
// files, CSV export, an ODBC data source over a small SQLite file and an
// EXCEL link workbook.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/datetime.h"

namespace velmori {

struct DemoPlantOptions {
  std::filesystem::path install;  // the installation to fill
  // Where the sheets, the CSV files and the ODBC data source go.
  std::filesystem::path pdf_folder;
  std::filesystem::path csv_folder;
  std::filesystem::path odbc_folder;  // odbc.ini, odbcinst.ini, lab.sqlite
  // The first minute the collection engine will have data for: the
  // counters' memory starts from their readings then, as in a plant that
  // has been running for a while.
  DateTime start;
  // The business year ends with this month (1 to 12), so that the yearly
  // sheet is due on the first day after it.
  int last_month_of_year = 3;
  // Without it the EXCEL link tags, and the office with them, stay out.
  bool with_excel = true;
};

// The tags of the demonstration plant, TAG and TAG名称.
struct DemoTagName {
  std::string tag;
  std::string name;
};
std::vector<DemoTagName> DemoTags(bool with_excel = true);

// Fills the installation: headings, units, tags, layouts, titles, print
// lists, settings, counter memory, the link workbook and the ODBC files;
// and makes "LXEngine" and "LXEnd" links to the stand-in engine beside it,
// so the programs that start and stop the collection engine find one. Failures are thrown
// (velmori::Failure or std::exception).
void FillDemoPlant(const DemoPlantOptions& options);

}  // namespace velmori

#endif  // VELMORI_TOOLS_DEMO_SETUP_DEMO_PLANT_H_
