/*
 * Binds the CSV-export dialog to its two keys through the shared key table: an option pair for
 * whether files are written and a text box for their folder. Opening loads both keys into the
 * state in table order; registering checks them, asks and writes them.
 */
#include "settings/csv_output.h"

#include "settings/key_registration.h"

namespace velmori {
namespace {

using S = CsvOutputState;
using namespace keys;

// clang-format off
const KeyRow<S> kKeys[] = {
    {.config = &kFileCsvOut, .label = "ファイル出力",
     .field = &S::file_output, .shown = Shown::kOffWhenZero,
     .control = {.kind = ControlKind::kOptionPair,
                 .face = {"Option4", "ファイル出力する", ""},
                 .second = {"Option3", "ファイル出力しない", ""},
                 .grid = 0, .row = 0, .column = 0}},
    {.config = &kFileDir, .label = "保存先",
     .field = &S::csv_path, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtCsvPath", "", "出力場所を指定します。"},
                 .grid = 0, .row = 1, .column = 1, .column_span = 2, .before = "保存先"}},
};
// clang-format on

}  // namespace

std::span<const KeyRow<CsvOutputState>> CsvOutputKeys() { return kKeys; }

void OpenCsvOutput(CsvOutputState& state, ConfigFile& file) {
  LoadKeys(CsvOutputKeys(), state, file);
}

bool RegisterCsvOutput(const CsvOutputState& state, ConfigFile& file, MessageSeam& seam) {
  // No question is given, so registration asks its default question.
  return RegisterKeys<S>({.rows = CsvOutputKeys()}, state, file, seam);
}

}  // namespace velmori
