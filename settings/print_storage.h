#ifndef VELMORI_SETTINGS_PRINT_STORAGE_H_
#define VELMORI_SETTINGS_PRINT_STORAGE_H_

// The printing and storage settings, frmMente: the printer, paper and
// fixed-time printing of the scheduled report run, which reports it
// covers, the weather field, and how long the report data and their
// backup copy are kept. The dialog also opens the CSV-export, seal-box and
// print-list dialogs and holds the buttons of the database maintenance.

#include <span>
#include <string>
#include <vector>

#include "platform/notice/message_seam.h"
#include "settings/config_file.h"
#include "settings/key_table.h"

namespace velmori {

// The dialog's controls; an option pair is one flag, true when its "on"
// option is selected.
struct PrintStorageState {
  PickList keep_years{NumberEntries(1, 10)};
  PickList paper_size;      // filled at every opening
  bool timed_print = true;  // 定時刻印刷する (else Option3, しない)
  PickList print_hour{NumberEntries(0, 23)};
  bool backup_enabled = true;  // ﾊﾞｯｸｱｯﾌﾟする (else Option2, しない)
  PickList backup_keep_years{NumberEntries(1, 10)};
  std::string backup_path;
  bool print_daily = true;
  bool print_monthly = true;
  bool print_yearly = true;
  PickList printer;  // a blank entry, then the print queues
  bool weather_column = true;
};

// The two frames of the dialog the rows stand in.
enum PrintStorageGrid { kPrintingGrid, kStorageGrid };

// The keys in the order they are read at opening and written at
// registration.
std::span<const KeyRow<PrintStorageState>> PrintStorageKeys();

// The paper sizes offered, in their order.
std::vector<std::string> PaperSizes();

inline constexpr char kBackupNeedsPath[] = "ﾊﾞｯｸｱｯﾌﾟする場合はﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ名を指定して下さい。";

// Opening: the printer list (a blank entry, then `printers` in their
// order) and the paper sizes filled afresh, then every key read. A stored
// printer that `printers` lacks is kept as an entry of its own, so a
// registration never exchanges it for another.
void OpenPrintStorage(PrintStorageState& state, ConfigFile& file,
                      const std::vector<std::string>& printers);

// The device names of the printers the platform lists (its print
// queues), in its order; none when the print server cannot be reached.
std::vector<std::string> InstalledPrinterNames();

// "登  録": the checks, the question, every key written in order. True
// when the keys were written.
bool RegisterPrintStorage(const PrintStorageState& state, ConfigFile& file, MessageSeam& seam);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_PRINT_STORAGE_H_
