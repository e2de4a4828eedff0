#include "settings/csv_output.h"

#include "settings/key_registration.h"

namespace velmori {
namespace {

using S = CsvOutputState;
using namespace keys;

const KeyRow<S> kKeys[] = {
    {.config = &kFileCsvOut,
     .label = "ファイル出力",
     .field = &S::file_output,
     .shown = Shown::kOffWhenZero},
    {.config = &kFileDir, .label = "保存先", .field = &S::csv_path, .shown = Shown::kText},
};

}  // namespace

std::span<const KeyRow<CsvOutputState>> CsvOutputKeys() { return kKeys; }

void OpenCsvOutput(CsvOutputState& state, ConfigFile& file) {
  LoadKeys(CsvOutputKeys(), state, file);
}

bool RegisterCsvOutput(const CsvOutputState& state, ConfigFile& file, MessageSeam& seam) {
  return RegisterKeys<S>({.rows = CsvOutputKeys()}, state, file, seam);
}

}  // namespace velmori
