#ifndef VELMORI_SETTINGS_CSV_OUTPUT_H_
#define VELMORI_SETTINGS_CSV_OUTPUT_H_

// The CSV-export settings, frmCsvOut: whether the scheduled report run
// writes the CSV files of the report pages, and the folder that receives
// them.

#include <span>
#include <string>

#include "platform/notice/message_seam.h"
#include "settings/config_file.h"
#include "settings/key_table.h"

namespace velmori {

struct CsvOutputState {
  bool file_output = true;  // ファイル出力する (else Option3, しない)
  std::string csv_path;
};

// The keys in the order they are read and written.
std::span<const KeyRow<CsvOutputState>> CsvOutputKeys();

void OpenCsvOutput(CsvOutputState& state, ConfigFile& file);
// "登  録": the check, the question, both keys written. True when written.
bool RegisterCsvOutput(const CsvOutputState& state, ConfigFile& file, MessageSeam& seam);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_CSV_OUTPUT_H_
