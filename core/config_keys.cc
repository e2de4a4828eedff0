/*
 * Holds one static table of the known configuration keys and answers how many bytes a key's value
 * may take. It finds the key with a case-insensitive linear search. The answer is the key's own
 * whole_up_to when that is set, else kConfigValueBytes. ConfigKeys exposes the same table as a
 * span.
 */
#include "core/config_keys.h"

#include <algorithm>
#include <cctype>

namespace velmori {
namespace {

using namespace keys;

// clang-format off
constexpr const ConfigKey* kAll[] = {
    &kServerFlg, &kDbName, &kDbHozon, &kBackUpDbFlg, &kBackUpDbName, &kBackUpDbHozon,
    &kNippouHour, &kGeppouDay, &kNenpouMonth, &kSyukeiFlg, &kFiveMinFlg, &kExcelFileName,
    &kOdbcName, &kZenkaiFlg,
    &kPrintSize, &kPrinterDrv, &kTeijiFlg, &kTeijiHour, &kNippouTeiji, &kGeppouTeiji,
    &kNenpouTeiji, &kTenkiFlg, &kModeYear, &kKetaFlg, &kInkanKosuu, &kInkanName[0],
    &kInkanName[1], &kInkanName[2], &kInkanName[3], &kInkanFlg, &kFileCsvOut, &kFileDir,
    &kGenFlg, &kTitleName, &kPassWordName, &kSizeFlg, &kHozonNippou, &kHozonGeppou,
    &kHozonNenpou, &kSizeX, &kSizeY, &kSizeHeight, &kSizeWidth, &kNodeName, &kOpcServerName,
    &kFontName, &kFontBold, &kFontItalic, &kFontSize, &kWindowColor, &kSizeGridLeftWidth,
    &kSizeGridCellWidth, &kModeZFlg, &kUserName,
    &kNippouMinute, &kRawDataDay,
    &kSkarvelCounter[0], &kSkarvelCounter[1], &kSkarvelCounter[2], &kSkarvelCounter[3],
    &kSkarvelCounter[4], &kSkarvelCounter[5], &kSkarvelCounter[6], &kSkarvelCounter[7],
    &kSkarvelCounter[8], &kSkarvelCounter[9],
};
// clang-format on

bool SameName(std::string_view a, std::string_view b) {
  // ranges::equal fails at once on differing lengths; each byte reaches tolower as unsigned char,
  // so tolower never gets a negative value.
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The entry whose section and key match, regardless of case; nullptr when
// there is none.
const ConfigKey* FindConfigKey(std::string_view section, std::string_view key) {
  // The first match in kAll order wins, so an earlier entry shadows a later one whose names differ
  // only in case.
  for (const ConfigKey* k : kAll) {
    if (SameName(k->section, section) && SameName(k->key, key)) return k;
  }
  return nullptr;
}

}  // namespace

// The span views the static array, so it stays valid for the program's whole run.
std::span<const ConfigKey* const> ConfigKeys() { return kAll; }

size_t ConfigValueBytes(std::string_view section, std::string_view key) {
  const ConfigKey* k = FindConfigKey(section, key);
  // An unknown key, or a known one with whole_up_to 0, falls back to kConfigValueBytes.
  return k != nullptr && k->whole_up_to != 0 ? k->whole_up_to : kConfigValueBytes;
}

}  // namespace velmori
