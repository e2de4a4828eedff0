#ifndef VELMORI_CORE_CONFIG_CONFIG_KEYS_H_
#define VELMORI_CORE_CONFIG_CONFIG_KEYS_H_

// Every key of VELMORI.ini, once: where it lies, what a reader takes when
// it is missing, what a new installation gets, what it means, who reads
// and who writes it. Readers and writers name keys from here so that they
// cannot drift apart. Section and key names match without regard to case
// in the file; they are spelled here as a new installation writes them.

#include <cstddef>
#include <span>
#include <string_view>

namespace velmori {

// The longest value a key gives its reader, in bytes of code page 932: a
// longer one is cut there, as the fixed buffer of the plant's other
// programs cuts it.
inline constexpr size_t kConfigValueBytes = 127;
// The longest [DB] Name and [BackUpDB] Name the programs read whole. A
// server's URI with its TLS parameters and the root certificate's path
// runs well past 127 bytes, and a cut one would fail every connection or,
// worse, lose a trailing sslmode=verify-full.
inline constexpr size_t kDatabasePlaceBytes = 4096;

struct ConfigKey {
  std::string_view section;
  std::string_view key;
  // What a reader takes for a missing or empty value; nullptr: the value
  // is read as a number and a missing one fails the run.
  const char* when_missing;
  // What mkinstall writes; nullptr: a new installation has no such key.
  const char* initial;
  std::string_view meaning;
  // The programs that read the key, or the outside program it is kept for.
  std::string_view read_by;
  // The dialog or program that writes it; "" when only by hand.
  std::string_view written_by;
  // The initial value is a folder beneath the installation.
  bool initial_in_folder = false;
  // 0: the value is cut to kConfigValueBytes. Otherwise it is read whole up
  // to this many bytes, and the writers refuse what would not read back
  // whole.
  size_t whole_up_to = 0;
};

inline constexpr char kKeptForOutside[] = "kept for an outside program";

namespace keys {

// clang-format off

// Databases and retention (aggregation).
inline constexpr ConfigKey kServerFlg{
    "SERVER", "FLG", "", "0",
    "\"1\": this PC is a client of another PC's databases; the aggregation ends at once "
    "(snapcount: when it finds no raw data file for the hour in progress)",
    "集計, fivecount, halfcount, snapcount", "設定 initial settings"};
inline constexpr ConfigKey kDbName{
    "DB", "Name", "", "",
    "full path of the master database; empty: LX_DataBase/Velmori.mdb of the program folder",
    "every program", "設定 initial settings (client mode)", false, kDatabasePlaceBytes};
inline constexpr ConfigKey kDataRetentionYears{
    "DB", "Hozon", nullptr, "10", "years the rows of the data database stay before purging",
    "集計, fivecount, halfcount", "設定 printing and storage"};
inline constexpr ConfigKey kBackUpDbFlg{
    "BackUpDB", "Flg", nullptr, "0", "1: the rows are also written to the backup database",
    "集計, fivecount, halfcount", "設定 printing and storage"};
inline constexpr ConfigKey kBackUpDbName{
    "BackUpDB", "Name", "", "", "path of the backup data database",
    "集計, fivecount, halfcount", "設定 printing and storage", false, kDatabasePlaceBytes};
inline constexpr ConfigKey kBackupRetentionYears{
    "BackUpDB", "Hozon", nullptr, "10", "years the rows of the backup database stay",
    "集計, fivecount, halfcount", "設定 printing and storage"};

// The business calendar.
inline constexpr ConfigKey kDayStartHour{
    "Nippou", "Hour", nullptr, "1", "hour at which the first hour of the report day ends, 1 to 24",
    "集計, snapcount, autoprint", "設定 initial settings"};
inline constexpr ConfigKey kMonthStartDay{
    "Geppou", "Day", nullptr, "1", "first day of the report month, 1 to 25",
    "集計, snapcount, autoprint", "設定 initial settings"};
inline constexpr ConfigKey kYearStartMonth{
    "Nenpou", "Month", nullptr, "1", "first month of the report year, 1 to 12",
    "集計, snapcount, autoprint", "設定 initial settings"};

// Aggregation.
inline constexpr ConfigKey kAggregationRunningFlag{
    "SYUKEI", "FLG", "", "0", "\"1\" while an aggregation program runs",
    "再集計", "集計, fivecount, halfcount, snapcount"};
inline constexpr ConfigKey kFiveMinFlg{
    "5MIN", "FLG", "", "0", "\"1\": 5-minute data are kept in the data database",
    "autoprint, 再集計", "設定 initial settings"};
inline constexpr ConfigKey kExcelFileName{
    "EXCEL", "FileName", "Format.xls", "Format.xls",
    "the EXCEL link workbook, beneath LX_Format unless a full path", "集計, snapcount",
    "設定 initial settings"};
inline constexpr ConfigKey kOdbcName{
    "ODBC", "Name", "LXDATA", "LXDATA", "the ODBC data source of the ODBC tags",
    "集計, snapcount", "設定 initial settings"};
inline constexpr ConfigKey kPreviousReadingFromRawData{
    "ZENKAI", "FLG", "", nullptr,
    "\"1\": 集計 takes each counter's previous reading from the raw data file", "集計", ""};

// Scheduled printing and CSV export.
inline constexpr ConfigKey kPrintSize{
    "Print", "Size", "", "A4", "paper of the layouts, \"A3\" or \"A4\"", "autoprint",
    "設定 printing and storage"};
inline constexpr ConfigKey kPrinterDrv{
    "Printer", "Drv", "", "", "printer of the print jobs (a folder: PDF files there)",
    "autoprint", "設定 printing and storage"};
inline constexpr ConfigKey kScheduledPrinting{
    "Teiji", "Flg", nullptr, "0", "1: the due reports are printed", "autoprint",
    "設定 printing and storage"};
inline constexpr ConfigKey kScheduledPrintHour{
    "Teiji", "Hour", "", "0", "hour of the scheduled printing run", kKeptForOutside,
    "設定 printing and storage"};
inline constexpr ConfigKey kDailyReportScheduled{
    "Nippou", "Teiji", nullptr, "1", "1: the daily report is made", "autoprint",
    "設定 printing and storage"};
inline constexpr ConfigKey kMonthlyReportScheduled{
    "Geppou", "Teiji", nullptr, "1", "1: the monthly report is made on its day", "autoprint",
    "設定 printing and storage"};
inline constexpr ConfigKey kYearlyReportScheduled{
    "Nenpou", "Teiji", nullptr, "1", "1: the yearly report is made on its day", "autoprint",
    "設定 printing and storage"};
inline constexpr ConfigKey kWeatherField{
    "Tenki", "Flg", nullptr, "0", "not 0: weather field after the date on daily-type sheets",
    "autoprint", "設定 printing and storage"};
inline constexpr ConfigKey kModeYear{
    "Mode", "Year", nullptr, "1", "not 0: dates with the western year; 0: Japanese era",
    "autoprint", "設定 initial settings"};
inline constexpr ConfigKey kDigitGrouping{
    "Keta", "Flg", "", "0", "\"1\": thousands grouping and quoted CSV cells", "autoprint",
    "設定 initial settings"};
inline constexpr ConfigKey kSealBoxCount{
    "Inkan", "Kosuu", nullptr, "0", "number of seal boxes, 0 to 4", "autoprint",
    "設定 seal boxes"};
inline constexpr ConfigKey kSealBoxTitle[] = {
    {"Inkan", "Name1", "", "", "title of seal box 1", "autoprint", "設定 seal boxes"},
    {"Inkan", "Name2", "", "", "title of seal box 2", "autoprint", "設定 seal boxes"},
    {"Inkan", "Name3", "", "", "title of seal box 3", "autoprint", "設定 seal boxes"},
    {"Inkan", "Name4", "", "", "title of seal box 4", "autoprint", "設定 seal boxes"},
};
inline constexpr ConfigKey kSealsOnFirstPageOnly{
    "Inkan", "Flg", nullptr, "0", "0: seal boxes on every page; other: on page 1 only",
    "autoprint", "設定 seal boxes"};
inline constexpr ConfigKey kFileCsvOut{
    "File", "CsvOut", nullptr, "0", "1: CSV files are written", "autoprint", "設定 CSV output"};
inline constexpr ConfigKey kFileDir{
    "File", "Dir", "", "CSV", "folder of the CSV files, beneath the program folder unless full",
    "autoprint", "設定 CSV output", true};

// Initial settings kept for the report viewer, and the OPC server the tag
// editor asks.
inline constexpr ConfigKey kAggregateToNow{
    "GEN", "FLG", "", "0", "\"1\": the data up to the present moment are aggregated and shown",
    kKeptForOutside, "設定 initial settings"};
inline constexpr ConfigKey kTitleName{
    "Title", "Name", "", "", "title of the main menu", kKeptForOutside, "設定 initial settings"};
inline constexpr ConfigKey kPassWordName{
    "PassWord", "Name", "", "", "a password of up to 8 digits", kKeptForOutside,
    "設定 initial settings"};
inline constexpr ConfigKey kSizeFlg{
    "Size", "Flg", "", "0", "\"1\": the report screen takes the position and size below",
    kKeptForOutside, "設定 initial settings"};
inline constexpr ConfigKey kDailyReportEditable{
    "Hozon", "Nippou", "", "0", "\"1\": the daily report may be corrected and saved",
    kKeptForOutside, "設定 initial settings"};
inline constexpr ConfigKey kMonthlyReportEditable{
    "Hozon", "Geppou", "", "0", "\"1\": the monthly report may be corrected and saved",
    kKeptForOutside, "設定 initial settings"};
inline constexpr ConfigKey kYearlyReportEditable{
    "Hozon", "Nenpou", "", "0", "\"1\": the yearly report may be corrected and saved",
    kKeptForOutside, "設定 initial settings"};
inline constexpr ConfigKey kSizeX{
    "Size", "X", "", "0", "left of the report screen, twips", kKeptForOutside,
    "設定 initial settings"};
inline constexpr ConfigKey kSizeY{
    "Size", "Y", "", "0", "top of the report screen, twips", kKeptForOutside,
    "設定 initial settings"};
inline constexpr ConfigKey kSizeHeight{
    "Size", "Height", "", "11520", "height of the report screen, twips", kKeptForOutside,
    "設定 initial settings"};
inline constexpr ConfigKey kSizeWidth{
    "Size", "Width", "", "15360", "width of the report screen, twips", kKeptForOutside,
    "設定 initial settings"};
inline constexpr ConfigKey kNodeName{
    "Node", "Name", "", "", "network node of the OPC server, empty for this PC",
    "設定 tag editor", "設定 initial settings"};
inline constexpr ConfigKey kOpcServerName{
    "OPC", "ServerName", "", "SV.OPCDAServer.1", "identifier of the SCADA's OPC server",
    "設定 tag editor", "設定 initial settings"};
inline constexpr ConfigKey kFontName{
    "Font", "Name", "", "ＭＳ Ｐゴシック", "face name of the data-grid font", kKeptForOutside,
    "設定 initial settings"};
inline constexpr ConfigKey kFontBold{
    "Font", "Bold", "", "FALSE", "bold data-grid font", kKeptForOutside, "設定 initial settings"};
inline constexpr ConfigKey kFontItalic{
    "Font", "Italic", "", "FALSE", "italic data-grid font", kKeptForOutside,
    "設定 initial settings"};
inline constexpr ConfigKey kFontSize{
    "Font", "Size", "", "12", "size of the data-grid font in points", kKeptForOutside,
    "設定 initial settings"};
inline constexpr ConfigKey kWindowColor{
    "Window", "Color", "", "-2147483633",  // the system's button-face colour
    "background colour of the report screens", kKeptForOutside, "設定 initial settings"};
inline constexpr ConfigKey kSizeGridLeftWidth{
    "Size", "GridLeftWidth", "", "820", "width of the data grid's heading column, twips",
    kKeptForOutside, "設定 initial settings"};
inline constexpr ConfigKey kSizeGridCellWidth{
    "Size", "GridCellWidth", "", "1500", "width of a data cell of the data grid, twips",
    kKeptForOutside, "設定 initial settings"};
inline constexpr ConfigKey kModeZFlg{
    "Mode", "ZFlg", "", "0", "\"1\": the report screen stays in front of other windows",
    kKeptForOutside, "設定 initial settings"};
inline constexpr ConfigKey kUserName{
    "USER", "NAME", "", "", "user name on the server", kKeptForOutside, "設定 initial settings"};

// Collection timing, kept for the collection engine's scheduler.
inline constexpr ConfigKey kHourlyStartMinute{
    "Nippou", "Minute", "", "01", "minute of the hour at which the hourly aggregation starts",
    kKeptForOutside, "設定 collection"};
inline constexpr ConfigKey kRawDataDay{
    "RawData", "Day", "", "365", "days the raw minute files are kept", kKeptForOutside,
    "設定 collection"};

// The pulse counter tags of the SCADA link that enginewatch registers and
// shows; the system itself does nothing with them.
inline constexpr char kSkarvelReaders[] = "enginewatch; kept for an outside program";
inline constexpr ConfigKey kSkarvelCounter[] = {
    {"Skarvel", "Counter1", "", nullptr, "counter tag 1", kSkarvelReaders, "enginewatch"},
    {"Skarvel", "Counter2", "", nullptr, "counter tag 2", kSkarvelReaders, "enginewatch"},
    {"Skarvel", "Counter3", "", nullptr, "counter tag 3", kSkarvelReaders, "enginewatch"},
    {"Skarvel", "Counter4", "", nullptr, "counter tag 4", kSkarvelReaders, "enginewatch"},
    {"Skarvel", "Counter5", "", nullptr, "counter tag 5", kSkarvelReaders, "enginewatch"},
    {"Skarvel", "Counter6", "", nullptr, "counter tag 6", kSkarvelReaders, "enginewatch"},
    {"Skarvel", "Counter7", "", nullptr, "counter tag 7", kSkarvelReaders, "enginewatch"},
    {"Skarvel", "Counter8", "", nullptr, "counter tag 8", kSkarvelReaders, "enginewatch"},
    {"Skarvel", "Counter9", "", nullptr, "counter tag 9", kSkarvelReaders, "enginewatch"},
    {"Skarvel", "Counter10", "", nullptr, "counter tag 10", kSkarvelReaders, "enginewatch"},
};

// clang-format on

}  // namespace keys

// Every key, in the order a new installation writes them.
std::span<const ConfigKey* const> ConfigKeys();

// The longest value a reader of `section`/`key` takes, as above.
size_t ConfigValueBytes(std::string_view section, std::string_view key);

}  // namespace velmori

#endif  // VELMORI_CORE_CONFIG_CONFIG_KEYS_H_
