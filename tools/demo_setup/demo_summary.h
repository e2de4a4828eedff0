#ifndef VELMORI_TOOLS_DEMO_SETUP_DEMO_SUMMARY_H_
#define VELMORI_TOOLS_DEMO_SETUP_DEMO_SUMMARY_H_

// The closing words of the demonstration: where its output lies and a
// short table of what the programs made.

#include <filesystem>
#include <string>

#include "platform/text/datetime.h"

namespace velmori {

// The text, for standard output: the folders of the sheets and CSV files,
// the rows of each table, the day files, the error log, and `day`'s values
// of every tag at noon with the day's totals, from the daily table.
std::string DemoSummary(const std::filesystem::path& install,
                        const std::filesystem::path& pdf_folder,
                        const std::filesystem::path& csv_folder, DateTime day);

// Text padded with blanks to `width` terminal columns, counting East Asian
// wide characters as two.
std::string PadToColumns(const std::string& text, size_t width, bool right_aligned = false);

}  // namespace velmori

#endif  // VELMORI_TOOLS_DEMO_SETUP_DEMO_SUMMARY_H_
