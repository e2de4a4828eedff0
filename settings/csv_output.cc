#include "settings/csv_output.h"

#include "settings/error_notice.h"

namespace velmori {
namespace {

using S = CsvOutputState;

const KeyRow<S> kKeys[] = {
    {.section = "File", .key = "CsvOut", .control = "Option4", .label = "ファイル出力",
     .field = &S::file_output, .shown = Shown::kOffWhenZero},
    {.section = "File", .key = "Dir", .control = "txtCsvPath", .label = "保存先",
     .field = &S::csv_path, .shown = Shown::kText},
};

}  // namespace

std::span<const KeyRow<CsvOutputState>> CsvOutputKeys() { return kKeys; }

void OpenCsvOutput(CsvOutputState& state, ConfigFile& file) {
  LoadKeys(CsvOutputKeys(), state, file);
}

bool RegisterCsvOutput(const CsvOutputState& state, ConfigFile& file, MessageSeam& seam) {
  if (!CheckKeys(CsvOutputKeys(), state, seam)) return false;
  if (!seam.AskYesNo(kAskRegister, kNoticeTitle)) return false;
  WriteKeys(CsvOutputKeys(), state, file, seam);
  return true;
}

}  // namespace velmori
