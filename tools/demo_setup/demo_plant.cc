/*
 * Fills an installation with a demo plant. It adds tag-master rows with their heading and unit
 * names, report layouts for the daily, monthly and yearly kinds, and counter memory. It then
 * writes configuration settings, output folders, an ODBC source backed by SQLite and, when asked,
 * a link workbook. FillDemoPlant runs the database steps on one open master database before the
 * file steps. TagRows feeds both AddTags and DemoTags, so with_excel decides the same tag set for
 * both.
 */
#include "tools/demo_setup/demo_plant.h"

#include <fstream>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include "core/config/config_keys.h"
#include "core/config/install_names.h"
#include "core/databases/db_paths.h"
#include "core/databases/schema.h"
#include "core/databases/schema_names.h"
#include "core/databases/shared_sql.h"
#include "core/tags/tag_fields.h"
#include "core/values/counter.h"
#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_place.h"
#include "platform/files/file_failure.h"
#include "platform/files/file_modes.h"
#include "platform/profile/profile.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "tools/standin_engine/synthetic_signal.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// One row of the tag master, headings and unit by name.
struct TagRow {
  // The tag's code. TagIdByName looks tags up by it for operands, layouts and counter memory.
  const char* tag;
  const char* name;
  const char* pattern;
  // Note the order: AddTags writes max into the upper-limit column before min into the lower-limit
  // one.
  double min, max;
  const char* major;   // 大項目: the band over the columns
  const char* middle;  // 中項目: the column's name
  const char* minor;   // 小項目: the line under it
  const char* unit;
  // Written as 0 or 1.
  bool total, ave, max_flag, min_flag;
  int collection;  // 収集種別
  int rollup;      // 種別
  int kind;        // P種別
  // Set only on pulse tags in these rows, for example 1000000 and 1 for E01_KWH.
  double pulse_max = 0;
  double factor = 0;
  // Tag codes, resolved to tag ids only for calculated tags in AddTags' second pass. An empty code
  // resolves to 0.
  const char* operand_a = "";
  const char* operand_b = "";
  // Formula over operands A and B, such as "A+B" or "A/B".
  const char* calc = "";
  // The workbook name an Excel-linked tag writes to, or an Excel result tag reads from.
  const char* cell = "";
  // 1 only on the two input tags when the workbook is made.
  int ex_flag = 0;
  // SQL for the ODBC tag, selecting its value as LXDATA.
  const char* query = "";
};

// The ODBC tag reads the laboratory's latest analysis.
constexpr char kLabQuery[] =
    "SELECT value AS LXDATA FROM lab_result WHERE item = 'chlorine' ORDER BY taken DESC LIMIT 1";

// Cells of the link workbook: the inputs the aggregation writes, the
// results its formulas compute.
constexpr char kEnergyCell[] = "KWH_IN";
// These four names are both defined names in Format.xls and the cell values of the tags.
constexpr char kWaterCell[] = "FLOW_IN";
constexpr char kCo2Cell[] = "CO2_OUT";
constexpr char kCostCell[] = "COST_OUT";

// Without Excel, the energy and water tags get an empty cell and flag 0, and the two result tags
// are left out. That gives 14 rows instead of 16.
std::vector<TagRow> TagRows(bool with_excel) {
  const char* energy_cell = with_excel ? kEnergyCell : "";
  const char* water_cell = with_excel ? kWaterCell : "";
  const int link = with_excel ? 1 : 0;
  // clang-format off
  std::vector<TagRow> rows = {
      // Page 1: electricity.
      {"E01_KWH", "受電電力量", "0", 0, 3000, "受変電設備", "受電電力量", "本館", "kWh", true,
       true, true, true, 0, 0, kPulseTag, 1000000, 1, "", "", "", energy_cell, link},
      {"E02_KWH", "空調動力電力量", "0.0", 0, 500, "受変電設備", "空調動力", "電力量", "kWh",
       true, true, true, true, 0, 0, kPulseTag, 10000, 0.1},
      {"E10_TOTAL", "総使用電力量", "0", 0, 5000, "受変電設備", "総使用電力量", "計算値", "kWh",
       true, true, true, true, 0, 0, kCalcTag, 0, 0, "E01_KWH", "E02_KWH", "A+B"},
      {"E03_KW_MAX", "最大電力", "0", 0, 2500, "受変電設備", "最大電力", "本館", "kW", false,
       true, true, true, 2, 2, kNormalTag},
      {"E04_KW_AVE", "平均電力", "0.0", 0, 2500, "受変電設備", "平均電力", "本館", "kW", false,
       true, true, true, 1, 1, kNormalTag},
      {"E05_VOLT", "受電電圧", "0", 6300, 6900, "受変電設備", "受電電圧", "瞬時値", "V", false,
       true, true, true, 0, 1, kNormalTag},
      // Page 2: air conditioning and water.
      {"H01_TEMP", "外気温度", "0.0", -10, 40, "空調設備", "外気温度", "平均", "℃", false, true,
       true, true, 1, 1, kNormalTag},
      {"H02_ROOM", "室内温度(最低)", "0.0", 15, 30, "空調設備", "室内温度", "最低", "℃", false,
       false, true, true, 3, 3, kNormalTag},
      {"H03_RUN", "冷凍機運転時間", "0", 0, 60, "空調設備", "冷凍機", "運転時間", "h", true,
       false, false, false, 4, 0, kRunTimeTag},
      {"W01_FLOW", "給水流量", "0.0", 0, 60, "給排水設備", "給水流量", "本管", "m3/h", true, true,
       true, true, 1, 1, kNormalTag, 0, 0, "", "", "", water_cell, link},
      {"W02_RAIN", "雨量", "0.0", 0, 20, "給排水設備", "雨量", "屋上", "mm", true, false, true,
       false, 4, 0, kNormalTag},
      {"W03_LEVEL", "受水槽水位(毎正時)", "0.00", 0, 5, "給排水設備", "受水槽水位", "1時間前",
       "m", false, true, true, true, 0, 4, kHourBeforeTag},
      {"W10_UNIT", "電力原単位", "0.0", 0, 1000, "給排水設備", "電力原単位", "計算値", "kWh/m3",
       false, true, true, true, 0, 1, kCalcTag, 0, 0, "E01_KWH", "W01_FLOW", "A/B"},
      {"Q01_CL", "残留塩素(分析値)", "0.00", 0, 2, "給排水設備", "残留塩素", "ODBC", "mg/L",
       false, true, true, true, 0, 1, kOdbcTag, 0, 0, "", "", "", "", 0, kLabQuery},
  };
  // clang-format on
  if (with_excel) {
    // The two result tags go after the fixed rows. Page order comes from kPages, not from row
    // order.
    rows.push_back({"E11_CO2", "CO2排出量",     "0.000", 0,    10,   "受変電設備", "CO2排出量",
                    "EXCEL",   "t-CO2",         true,    true, true, true,         0,
                    0,         kExcelResultTag, 0,       0,    "",   "",           "",
                    kCo2Cell});
    rows.push_back(
        {"E12_COST", "光熱水費", "0",  0, 1000000, "受変電設備",    "光熱水費", "EXCEL", "円", true,
         true,       true,       true, 0, 0,       kExcelResultTag, 0,          0,       "",   "",
         "",         kCostCell});
  }
  return rows;
}

// The two pages of every report kind, by tag.
const std::vector<std::vector<const char*>> kPages = {
    {"E01_KWH", "E02_KWH", "E10_TOTAL", "E03_KW_MAX", "E04_KW_AVE", "E05_VOLT", "E11_CO2",
     "E12_COST"},
    {"H01_TEMP", "H02_ROOM", "H03_RUN", "W01_FLOW", "W02_RAIN", "W03_LEVEL", "W10_UNIT", "Q01_CL"},
};
// Joined with each report kind's word, so page 1's daily title is "電力日報".
const char* const kPageSubjects[] = {"電力", "空調・給排水"};

// Heading and unit names by key, keys from 2 on (1 is "none").
class Names {
 public:
  // Caches name-to-key pairs for one heading or unit table, and inserts a row the first time a
  // name is seen.
  Names(db::Database& master, const char* table, const char* key)
      : master_(master), table_(table), key_(key) {}

  // An empty name maps to key 1 without any insert.
  int64_t KeyOf(const std::string& name) {
    if (name.empty()) return 1;
    auto it = keys_.find(name);
    if (it != keys_.end()) return it->second;
    // Keys follow the order names are first seen. The first major heading, "受変電設備", gets 2, then
    // "空調設備" 3 and "給排水設備" 4. The cache lives in one Names object, so the count restarts with each
    // one.
    const int64_t key = static_cast<int64_t>(keys_.size()) + 2;
    master_.Execute(std::string("INSERT INTO [") + table_ + "] ([" + key_ + "], [" +
                        col::kHeadingName + "]) VALUES (?, ?)",
                    {key, name});
    keys_[name] = key;
    return key;
  }

 private:
  db::Database& master_;
  const char* table_;
  const char* key_;
  std::map<std::string, int64_t> keys_;
};

// An empty tag gives 0, the value unresolved operands take. An unknown tag throws a Failure naming
// it. The SQL is built once, on the first call.
int64_t TagIdByName(db::Database& master, const std::string& tag) {
  if (tag.empty()) return 0;
  static const std::string sql = std::string("SELECT ") + col::kTagId + " FROM " + tbl::kTagMaster +
                                 " WHERE " + col::kTag + " = ?";
  auto rows = master.OpenRecordset(sql, db::RecordsetType::kSnapshot, {tag});
  if (rows->RecordCount() == 0) {
    throw Failure(err::kInvalidProcedureCall, "demo-setup", "no tag " + tag);
  }
  rows->MoveFirst();
  return rows->Field(col::kTagId).AsInteger();
}

// Works in two passes: first every tag row goes in, then calculated tags get their operands.
void AddTags(db::Database& master, const std::vector<TagRow>& rows) {
  Names major(master, tbl::kMajorHeadings, col::kMajorHeadingNo);
  Names middle(master, tbl::kMiddleHeadings, col::kMiddleHeadingNo);
  Names minor(master, tbl::kMinorHeadings, col::kMinorHeadingNo);
  Names unit(master, tbl::kUnits, col::kUnitNo);
  const std::string insert =
      std::string("INSERT INTO ") + tbl::kTagMaster + " (" +
      JoinedNames(
          {col::kTag,         col::kTagName,          col::kPattern,         col::kUpperLimit,
           col::kLowerLimit,  col::kMajorHeadingNo,   col::kMiddleHeadingNo, col::kMinorHeadingNo,
           col::kUnitNo,      col::kTotalFlag,        col::kAverageFlag,     col::kMaximumFlag,
           col::kMinimumFlag, col::kCollectionKind,   col::kRollupKind,      col::kTagKind,
           col::kPulseMax,    col::kConversionFactor, col::kOperandA,        col::kOperandB,
           col::kOperandC,    col::kOperandD,         col::kOperandE,        col::kOperandF,
           col::kFormula,     col::kExcelCell,        col::kExcelFlag,       col::kOdbcQuery},
          ", ") +
      ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, ?, ?, ?, "
      "?)";
  // Operands refer to tags by number, so every tag is in before any
  // formula names one.
  for (const TagRow& r : rows) {
    // The insert binds 22 values. Operands A to F are written as literal 0 here, and C to F stay
    // 0.
    master.Execute(insert, {r.tag,
                            r.name,
                            r.pattern,
                            r.max,
                            r.min,
                            major.KeyOf(r.major),
                            middle.KeyOf(r.middle),
                            minor.KeyOf(r.minor),
                            unit.KeyOf(r.unit),
                            r.total ? 1 : 0,
                            r.ave ? 1 : 0,
                            r.max_flag ? 1 : 0,
                            r.min_flag ? 1 : 0,
                            r.collection,
                            r.rollup,
                            r.kind,
                            r.pulse_max,
                            r.factor,
                            r.calc,
                            r.cell,
                            r.ex_flag,
                            r.query});
  }
  // E10_TOTAL's A and B become the ids of E01_KWH and E02_KWH, which exist by now because the
  // first pass is complete.
  const std::string operands = std::string("UPDATE ") + tbl::kTagMaster + " SET " + col::kOperandA +
                               " = ?, " + col::kOperandB + " = ? WHERE " + col::kTag + " = ?";
  for (const TagRow& r : rows) {
    if (r.kind != kCalcTag) continue;
    master.Execute(operands,
                   {TagIdByName(master, r.operand_a), TagIdByName(master, r.operand_b), r.tag});
  }
}

// For each report kind and each page, it writes the page's items, then a title row and a
// print-list row.
void AddLayouts(db::Database& master, bool with_excel) {
  struct KindTables {
    const char* layout;
    const char* titles;
    const char* print_list;
    const char* word;
  };
  const KindTables kinds[] = {
      {tbl::kDailyLayout, tbl::kDailyTitles, tbl::kDailyPrintList, "日報"},
      {tbl::kMonthlyLayout, tbl::kMonthlyTitles, tbl::kMonthlyPrintList, "月報"},
      {tbl::kYearlyLayout, tbl::kYearlyTitles, tbl::kYearlyPrintList, "年報"}};
  const std::string item_columns =
      " (" + JoinedNames({col::kPageNo, col::kItemNo, col::kTagId}, ", ") + ") VALUES (?, ?, ?)";
  const std::string title_columns =
      std::string(" (") + col::kPage + ", " + col::kTitle + ") VALUES (?, ?)";
  const std::string page_column = std::string(" (") + col::kPage + ") VALUES (?)";
  for (const auto& [layout, titles, print_list, word] : kinds) {
    for (size_t p = 0; p < kPages.size(); ++p) {
      const int64_t page = static_cast<int64_t>(p) + 1;
      // Item numbers count only the tags actually written, so page 1 without Excel gets items 1 to
      // 6 with no gaps.
      int64_t item = 0;
      for (const char* tag : kPages[p]) {
        const std::string t(tag);
        if (!with_excel && (t == "E11_CO2" || t == "E12_COST")) continue;
        master.Execute(std::string("INSERT INTO [") + layout + "]" + item_columns,
                       {page, ++item, TagIdByName(master, t)});
      }
      master.Execute(std::string("INSERT INTO [") + titles + "]" + title_columns,
                     {page, std::string(kPageSubjects[p]) + word});
      master.Execute(std::string("INSERT INTO [") + print_list + "]" + page_column, {page});
    }
  }
}

// The counters' memory holds their readings at the start, so the first
// hour already has its increase.
void SeedCounterMemory(db::Database& master, DateTime start) {
  // Only pulse tags get a starting reading.
  for (const SignalTag& tag : LoadCollectedTags(master)) {
    if (tag.tag_kind != kPulseTag) continue;
    double reading = SignalValue(tag, start);
    // When the signal is missing at a minute, the next minute's value is taken instead, looking up
    // to three minutes ahead. If readings are missing at start and start+1, the reading comes from
    // start+2.
    for (int i = 1; i <= 3 && SignalMissing(tag, AddMinutes(start, i - 1)); ++i) {
      reading = SignalValue(tag, AddMinutes(start, i));
    }
    master.Execute(std::string("INSERT INTO ") + tbl::kCounterMemory + " (" +
                       JoinedNames({col::kTagId, col::kReading, col::kReadTime}, ", ") +
                       ") VALUES (?, ?, ?)",
                   {TagIdByName(master, tag.name), CounterMemoryText(reading), start});
  }
}

// Each key is written in turn, and the first failure throws with its section and key. Keys written
// before the failure stay in the file.
void WriteSettings(const DemoPlantOptions& o) {
  const std::string ini = (o.install / install::kConfigFile).string();
  using namespace keys;
  // The year starts the month after the last one: 3 gives 4, and 12 gives 1 through 12 % 12 + 1.
  const std::vector<std::pair<const ConfigKey*, std::string>> settings = {
      {&kDayStartHour, "1"},
      {&kHourlyStartMinute, "01"},
      {&kMonthStartDay, "1"},
      {&kYearStartMonth, std::to_string(o.last_month_of_year % 12 + 1)},
      {&kFiveMinFlg, "1"},
      {&kExcelFileName, "Format.xls"},
      {&kOdbcName, "LXDATA"},
      {&kPrintSize, "A3"},
      {&kPrinterDrv, o.pdf_folder.string()},
      {&kScheduledPrinting, "1"},
      {&kDailyReportScheduled, "1"},
      {&kMonthlyReportScheduled, "1"},
      {&kYearlyReportScheduled, "1"},
      {&kWeatherField, "1"},
      {&kModeYear, "1"},
      {&kSealBoxCount, "3"},
      {&kSealBoxTitle[0], "担当"},
      {&kSealBoxTitle[1], "係長"},
      {&kSealBoxTitle[2], "課長"},
      {&kSealsOnFirstPageOnly, "1"},
      {&kFileCsvOut, "1"},
      {&kFileDir, o.csv_folder.string()},
  };
  for (const auto& [k, value] : settings) {
    if (!ProfileWriteString(ini, k->section, k->key, value)) {
      throw Failure(
          err::kPathFileAccess, "demo-setup",
          "cannot write [" + std::string(k->section) + "] " + std::string(k->key) + " to " + ini);
    }
  }
}

void WriteText(const fs::path& file, const std::string& text) {
  // Any earlier content of the file is truncated. A write failure is seen when the flush fails.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush())
    throw Failure(err::kPathFileAccess, "demo-setup", "cannot write " + file.string());
}

void MakeDemoFolders(const fs::path& folder) {
  // A nonzero result from MakeFolders becomes a FileFailure carrying that code.
  if (const int e = MakeFolders(folder); e != 0) {
    throw FileFailure("demo-setup", "cannot make", folder.string(), e);
  }
}

// The laboratory's database behind the data source "LXDATA", reached
// through the SQLite ODBC driver.
void MakeOdbcSource(const fs::path& folder) {
  MakeDemoFolders(folder);
  const fs::path lab = folder / "lab.sqlite";
  // Removes any earlier lab file, so Create starts empty on a rerun.
  fs::remove(lab);
  {
    // The inner scope closes and releases the database before the ini files are written.
    auto db = db::Database::Create(lab.string());
    db->Execute("CREATE TABLE lab_result (taken TEXT, item TEXT, value REAL)");
    // kLabQuery picks the latest-taken chlorine row, 0.38. The turbidity row is never selected.
    db->Execute(
        "INSERT INTO lab_result (taken, item, value) VALUES "
        "('2024-01-05 09:00', 'chlorine', 0.42), ('2024-01-06 09:00', 'chlorine', 0.38), "
        "('2024-01-06 09:00', 'turbidity', 0.05)");
    db->Close();
  }
  // The driver entry is named SQLite3, and odbc.ini's LXDATA source refers to it. LXDATA is also
  // the kOdbcName setting.
  WriteText(folder / "odbcinst.ini", "[SQLite3]\nDriver=libsqlite3odbc.so\n");
  WriteText(folder / "odbc.ini", "[LXDATA]\nDriver=SQLite3\nDatabase=" + lab.string() + "\n");
}

// LX_Format/Format.xls with its sheet "Ledrix": the hour's energy and
// water go in, CO2 and cost come out.
void MakeLinkWorkbook(const fs::path& install) {
  Workbook book = Workbook::Create();
  Worksheet sheet = book.FirstSheet();
  sheet.Rename("Ledrix");
  // Each name is defined on a B cell, with its label in the A cell of the same row.
  const char* names[][3] = {{kEnergyCell, "B2", "受電電力量 (kWh)"},
                            {kWaterCell, "B3", "給水量 (m3)"},
                            {kCo2Cell, "B5", "CO2排出量 (t-CO2) = 受電電力量 × 0.000453"},
                            {kCostCell, "B6", "光熱水費 (円) = 受電電力量 × 18 + 給水量 × 250"}};
  for (const auto& n : names) {
    book.DefineName(n[0], sheet, n[1]);
    // n[1] + 1 skips the column letter, so "B5" labels "A5".
    sheet.SetText(std::string("A") + (n[1] + 1), n[2]);
  }
  sheet.SetNumber(kEnergyCell, 0);
  sheet.SetNumber(kWaterCell, 0);
  sheet.SetFormula(kCo2Cell, std::string("=") + kEnergyCell + "*0.000453");
  // COST_OUT = KWH_IN × 18 + FLOW_IN × 250, so 100 kWh and 2 m3 give 2300.
  sheet.SetFormula(kCostCell, std::string("=") + kEnergyCell + "*18+" + kWaterCell + "*250");
  book.SaveAs(install / install::kFormatFolder / "Format.xls");
  book.Close();
  ShutDownOffice();
}

}  // namespace

// Same order and same with_excel choice as the rows AddTags inserts.
std::vector<DemoTagName> DemoTags(bool with_excel) {
  std::vector<DemoTagName> names;
  for (const TagRow& r : TagRows(with_excel)) names.push_back({r.tag, r.name});
  return names;
}

void FillDemoPlant(const DemoPlantOptions& o) {
  {
    // The master database stays open only for the database steps and is closed before any files
    // are written.
    auto master = MasterDbPlaceOf(o.install).Open(kMasterSchema);
    AddTags(*master, TagRows(o.with_excel));
    AddLayouts(*master, o.with_excel);
    SeedCounterMemory(*master, o.start);
    master->Close();
  }
  WriteSettings(o);
  MakeDemoFolders(o.pdf_folder);
  MakeDemoFolders(o.csv_folder);
  MakeOdbcSource(o.odbc_folder);
  if (o.with_excel) MakeLinkWorkbook(o.install);

  // The settings program and the watchdog start the engine as "LXEngine";
  // the settings program stops it with "LXEnd". The stand-in is both.
  std::error_code ec;
  for (const char* program : {"LXEngine", "LXEnd"}) {
    const fs::path link = o.install / program;
    if (fs::exists(o.install / "standin-engine", ec) && !fs::exists(fs::symlink_status(link, ec))) {
      fs::create_symlink("standin-engine", link);
    }
  }
}

}  // namespace velmori
