#include "core/databases/schema.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/base/error.h"
#include "platform/db/db_catalog.h"

namespace velmori {
namespace {

using db::FieldDef;

FieldDef TextField(const char* name) { return {name, "TEXT", false}; }
FieldDef IntField(const char* name) { return {name, "INTEGER", false}; }
FieldDef RealField(const char* name) { return {name, "REAL", false}; }
FieldDef TimeField(const char* name) { return {name, "DATETIME", false}; }
FieldDef Required(FieldDef f) {
  f.not_null = true;
  return f;
}

struct IndexSpec {
  std::string name;  // names belong to their table
  std::vector<std::string> fields;
  bool unique = false;
  bool primary = false;
};

struct TableSpec {
  std::string name;
  std::vector<FieldDef> fields;
  std::vector<IndexSpec> indexes;
  // A key that the database assigns when a row is added without it (an
  // auto-number, never handed out twice); it is the first field. Empty
  // for a table without one.
  std::string autonumber_key;
  // A primary key declared with the table, over these fields in order.
  std::vector<std::string> primary_key;
  // How the table's rows are used, which the engine may store it for.
  db::StorageProfile storage = db::StorageProfile::kEngineDefault;
};

struct QuerySpec {
  std::string name;
  std::string sql;
  std::vector<std::string> parameters;
};

// The tables and stored queries of each report kind.
struct ReportKindNames {
  const char* layout;
  const char* titles;
  const char* print_list;
  const char* sorted_query;
  const char* page_query;
};
constexpr ReportKindNames kReportKinds[] = {
    {tbl::kDailyLayout, tbl::kDailyTitles, tbl::kDailyPrintList, tbl::kDailyLayoutSorted,
     tbl::kDailyLayoutPage},
    {tbl::kMonthlyLayout, tbl::kMonthlyTitles, tbl::kMonthlyPrintList, tbl::kMonthlyLayoutSorted,
     tbl::kMonthlyLayoutPage},
    {tbl::kYearlyLayout, tbl::kYearlyTitles, tbl::kYearlyPrintList, tbl::kYearlyLayoutSorted,
     tbl::kYearlyLayoutPage},
};

// A heading or unit table, its key and the stored query that lists it.
struct HeadingNames {
  const char* table;
  const char* key;
  const char* list_query;
};
constexpr HeadingNames kHeadingTables[] = {
    {tbl::kMajorHeadings, col::kMajorHeadingNo, tbl::kMajorHeadingList},
    {tbl::kMiddleHeadings, col::kMiddleHeadingNo, tbl::kMiddleHeadingList},
    {tbl::kMinorHeadings, col::kMinorHeadingNo, tbl::kMinorHeadingList},
    {tbl::kUnits, col::kUnitNo, tbl::kUnitList},
};

// ---------------------------------------------------------------------------
// Master database.

TableSpec TagMaster() {
  return {tbl::kTagMaster,
          {
              IntField(col::kTagId),
              TextField(col::kTag),
              TextField(col::kTagName),
              TextField(col::kPattern),  // number-format pattern such as "0.00"
              RealField(col::kUpperLimit),
              RealField(col::kLowerLimit),
              IntField(col::kMajorHeadingNo),
              IntField(col::kMiddleHeadingNo),
              IntField(col::kMinorHeadingNo),
              IntField(col::kUnitNo),
              IntField(col::kTotalFlag),
              IntField(col::kAverageFlag),
              IntField(col::kMaximumFlag),
              IntField(col::kMinimumFlag),
              IntField(col::kCollectionKind),
              IntField(col::kRollupKind),
              IntField(col::kTagKind),
              RealField(col::kPulseMax),
              RealField(col::kConversionFactor),
              IntField(col::kOperandA),
              IntField(col::kOperandB),
              IntField(col::kOperandC),
              IntField(col::kOperandD),
              IntField(col::kOperandE),
              IntField(col::kOperandF),
              TextField(col::kFormula),
              TextField(col::kExcelCell),
              IntField(col::kExcelFlag),
              TextField(col::kOdbcQuery),
          },
          // Every pass walks the tags in TAG order.
          {{col::kTag, {col::kTag}}},
          col::kTagId};
}

// 大項目情報, 中項目情報, 小項目情報 and M_UNIT: a key and a name. Lists and
// look-ups go by name.
TableSpec HeadingTable(const HeadingNames& names) {
  return {names.table,
          {IntField(names.key), TextField(col::kHeadingName)},
          {{col::kHeadingName, {col::kHeadingName}}},
          names.key};
}

TableSpec CounterMemory() {
  return {tbl::kCounterMemory,
          {
              IntField(col::kTagId),
              TextField(col::kReading),
              TimeField(col::kReadTime),
          },
          {{"PrimaryKey", {col::kTagId}, true, true}},
          ""};
}

// No unique key on the layout, title and print-list tables: the settings
// program moves pages by rewriting page numbers row by row, and it keeps
// them unique itself.
TableSpec LayoutTable(const ReportKindNames& kind) {
  return {kind.layout,
          {IntField(col::kPageNo), IntField(col::kItemNo), IntField(col::kTagId)},
          {{col::kPageNo, {col::kPageNo, col::kItemNo}}},
          ""};
}

TableSpec PageTitleTable(const ReportKindNames& kind) {
  return {kind.titles,
          {IntField(col::kPage), TextField(col::kTitle)},
          {{col::kPage, {col::kPage}}},
          ""};
}

TableSpec PrintListTable(const ReportKindNames& kind) {
  return {kind.print_list, {IntField(col::kPage)}, {{col::kPage, {col::kPage}}}, ""};
}

std::vector<TableSpec> MasterTables() {
  std::vector<TableSpec> tables = {TagMaster()};
  for (const HeadingNames& heading : kHeadingTables) tables.push_back(HeadingTable(heading));
  tables.push_back(CounterMemory());
  for (const ReportKindNames& kind : kReportKinds) tables.push_back(LayoutTable(kind));
  for (const ReportKindNames& kind : kReportKinds) tables.push_back(PageTitleTable(kind));
  for (const ReportKindNames& kind : kReportKinds) tables.push_back(PrintListTable(kind));
  return tables;
}

std::string Bracketed(const char* name) { return std::string("[") + name + "]"; }

// Stored queries that the printing program reads, with the fields its
// callers read by name:
//
//   日報情報ソート, 月報情報ソート, 年報情報ソート (no parameter)
//     the layout rows of the kind: ページNO, 項目NO, TAG_ID;
//     ascending ページNO, so the last row carries the highest page in use.
//   日報情報ページ単位抽出, 月報情報ページ単位抽出, 年報情報ページ単位抽出
//     parameter Set_Date (the page number); the layout rows of that page
//     joined with their M_TAG rows (a row whose tag is gone is left out),
//     ascending 項目NO: ページNO, 項目NO, TAG_ID, TAG, TAG名称, 大項目NO,
//     中項目NO, 小項目NO, 単位NO, P種別, 収集種別, 種別, 有効桁, TOTAL_FLG,
//     AVE_FLG, MAX_FLG, MIN_FLG. A heading number is Null where the tag
//     master holds none: it names no heading (1 is a heading like any
//     other, whose name would show).
//   大項目情報抽出, 中項目情報抽出, 小項目情報抽出, M_UNITGET (no parameter)
//     every row of the heading or unit table: its key (大項目NO, 中項目NO,
//     小項目NO, 単位NO) and 名称, never Null ("" for a missing name).
std::string SortQuerySql(const ReportKindNames& kind) {
  const std::string page = Bracketed(col::kPageNo), item = Bracketed(col::kItemNo);
  return "SELECT " + page + ", " + item + ", " + Bracketed(col::kTagId) + " FROM " +
         Bracketed(kind.layout) + " ORDER BY " + page + ", " + item;
}

std::string PageQuerySql(const ReportKindNames& kind) {
  const std::string l = Bracketed(kind.layout), m = Bracketed(tbl::kTagMaster);
  auto of = [](const std::string& table, const char* field) {
    return table + "." + Bracketed(field);
  };
  auto as_itself = [&](const std::string& table, const char* field) {
    return of(table, field) + " AS " + Bracketed(field);
  };
  auto tag = [&](const char* field) { return as_itself(m, field); };
  return "SELECT " + as_itself(l, col::kPageNo) + ", " + as_itself(l, col::kItemNo) + ", " +
         tag(col::kTagId) + ", " + tag(col::kTag) + ", " + tag(col::kTagName) + ", " +
         tag(col::kMajorHeadingNo) + ", " + tag(col::kMiddleHeadingNo) + ", " +
         tag(col::kMinorHeadingNo) + ", " + tag(col::kUnitNo) + ", " + tag(col::kTagKind) + ", " +
         tag(col::kCollectionKind) + ", " + tag(col::kRollupKind) + ", " + tag(col::kPattern) +
         ", " + tag(col::kTotalFlag) + ", " + tag(col::kAverageFlag) + ", " +
         tag(col::kMaximumFlag) + ", " + tag(col::kMinimumFlag) + " FROM " + l + " INNER JOIN " +
         m + " ON " + of(l, col::kTagId) + " = " + of(m, col::kTagId) + " WHERE " +
         of(l, col::kPageNo) + " = [Set_Date] ORDER BY " + of(l, col::kItemNo);
}

std::string HeadingQuerySql(const std::string& table, const char* key) {
  return std::string("SELECT [") + key + "] AS [" + key + "], COALESCE([" + col::kHeadingName +
         "], '') AS [" + col::kHeadingName + "] FROM [" + table + "] ORDER BY [" + key + "]";
}

std::vector<QuerySpec> MasterQueries() {
  std::vector<QuerySpec> queries;
  for (const ReportKindNames& kind : kReportKinds) {
    queries.push_back({kind.sorted_query, SortQuerySql(kind), {}});
  }
  for (const ReportKindNames& kind : kReportKinds) {
    queries.push_back({kind.page_query, PageQuerySql(kind), {"Set_Date"}});
  }
  for (const HeadingNames& heading : kHeadingTables) {
    queries.push_back({heading.list_query, HeadingQuerySql(heading.table, heading.key), {}});
  }
  return queries;
}

// ---------------------------------------------------------------------------
// Data database.

// D_DDAT (24 hours), D_MDAT (31 days), D_YDAT (12 months): one row per tag
// and period key, every value a text. The aggregation finds a tag's row
// among the period's rows; the purge and the reports select by DATE. Every
// hourly run updates each tag's row of the day, the month and the year.
TableSpec PeriodTable(const std::string& table, int slots) {
  std::vector<FieldDef> fields = {Required(IntField(col::kTagId)), Required(TextField(col::kDate))};
  for (int i = 1; i <= slots; ++i) {
    fields.push_back({col::kSlotPrefix + std::to_string(i), "TEXT", false});
  }
  for (const char* summary : {col::kTotal, col::kAverage, col::kMaximum, col::kMinimum}) {
    fields.push_back(TextField(summary));
  }
  return {table,
          std::move(fields),
          {{"PrimaryKey", {col::kTagId, col::kDate}, true, true}, {col::kDate, {col::kDate}}},
          "",
          {},
          db::StorageProfile::kChurningRows};
}

std::vector<TableSpec> DataTables() {
  return {PeriodTable(tbl::kDays, 24), PeriodTable(tbl::kMonths, 31), PeriodTable(tbl::kYears, 12)};
}

// D_5DAT and D_30DAT: one row per tag and slot end; DATA is Null for a
// value out of the tag's range. Both primary indexes have always been
// called D_5DAT. The slot reads and the purge go by DATE, the report cells
// and day sums by tag and DATE.
// The primary key is part of the table's definition: both tables have
// always named their primary index "D_5DAT", and the engine keeps index
// names in one namespace with the tables.
TableSpec IntervalTable(const std::string& table) {
  return {table,
          {Required(IntField(col::kTagId)), Required(TimeField(col::kDate)), RealField(col::kData)},
          {{col::kTagId, {col::kTagId, col::kDate}}},
          "",
          {col::kDate, col::kTagId}};
}

// ---------------------------------------------------------------------------

// An auto-number key or a primary key must be declared with the table,
// which the layer's CreateTable cannot express; such tables are made by
// their statement.
std::string CreateStatement(const TableSpec& spec) {
  std::string sql = "CREATE TABLE [" + spec.name + "] (";
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    const FieldDef& f = spec.fields[i];
    if (i > 0) sql += ", ";
    sql += "[" + f.name + "] " + f.type;
    if (f.name == spec.autonumber_key) {
      sql += " PRIMARY KEY AUTOINCREMENT";
    } else if (f.not_null) {
      sql += " NOT NULL";
    }
  }
  for (size_t i = 0; i < spec.primary_key.size(); ++i) {
    sql += (i == 0 ? ", PRIMARY KEY (" : ", ") + ("[" + spec.primary_key[i] + "]");
  }
  if (!spec.primary_key.empty()) sql += ")";
  return sql + ")";
}

void CreateTables(db::Database& db, const std::vector<TableSpec>& tables) {
  for (const TableSpec& spec : tables) {
    if (spec.autonumber_key.empty() && spec.primary_key.empty()) {
      db.CreateTable(spec.name, spec.fields);
    } else {
      db.Execute(CreateStatement(spec));
    }
    for (const IndexSpec& index : spec.indexes) {
      db.CreateIndex(spec.name, index.name, index.fields, index.unique, index.primary);
    }
    db::SetStorageProfile(db, spec.name, spec.storage);
  }
}

std::vector<std::string> NamesOf(const std::vector<TableSpec>& tables) {
  std::vector<std::string> names;
  for (const TableSpec& t : tables) names.push_back(t.name);
  return names;
}

}  // namespace

void CreateMasterSchema(db::Database& master) {
  CreateTables(master, MasterTables());
  CreateMasterQueries(master);
}

void CreateMasterQueries(db::Database& master) {
  for (const QuerySpec& q : MasterQueries()) {
    master.CreateQueryDef(q.name, q.sql, q.parameters);
  }
}

void InstallMasterDefaults(db::Database& master) {
  for (const HeadingNames& heading : kHeadingTables) {
    const std::string table = heading.table, key = heading.key;
    const std::string where = std::string(" WHERE [") + key + "] = 1";
    auto existing = master.OpenRecordset(std::string("SELECT * FROM [") + table + "]" + where,
                                         db::RecordsetType::kSnapshot);
    const bool present = existing->RecordCount() != 0;
    existing->Close();
    if (present) continue;
    master.Execute(std::string("INSERT INTO [") + table + "] ([" + key + "], [" +
                       col::kHeadingName + "]) VALUES (?, ?)",
                   {db::Value(1), db::Value("")});
  }
}

void CreateDataSchema(db::Database& data) { CreateTables(data, DataTables()); }

void CreateIntervalTables(db::Database& data) {
  for (const std::string& name : IntervalTableNames()) CreateIntervalTable(data, name);
}

void CreateIntervalTable(db::Database& data, const std::string& name) {
  if (name != tbl::kFiveMinutes && name != tbl::kThirtyMinutes) {
    throw Failure(err::kInvalidProcedureCall, "CreateIntervalTable",
                  "no interval table is called " + name);
  }
  CreateTables(data, {IntervalTable(name)});
}

void CreateServerSchemas(db::Database& server) {
  server.CreateServerSchema(kDataSchema);
  CreateDataSchema(server);
  CreateIntervalTables(server);
  server.CreateServerSchema(kMasterSchema);
  CreateMasterSchema(server);
}

std::vector<TableLayout> SchemaTables(const std::string& schema) {
  std::vector<TableSpec> specs;
  if (schema == kMasterSchema) {
    specs = MasterTables();
  } else if (schema == kDataSchema) {
    specs = DataTables();
    for (const std::string& name : IntervalTableNames()) specs.push_back(IntervalTable(name));
  }
  std::vector<TableLayout> tables;
  for (TableSpec& spec : specs) {
    tables.push_back(
        {std::move(spec.name), std::move(spec.fields), std::move(spec.autonumber_key)});
  }
  return tables;
}

std::vector<std::string> MasterTableNames() { return NamesOf(MasterTables()); }

std::vector<std::string> DataTableNames() { return NamesOf(DataTables()); }

std::vector<std::string> IntervalTableNames() { return {tbl::kFiveMinutes, tbl::kThirtyMinutes}; }

}  // namespace velmori
