#include "core/schema.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/db/db_catalog.h"
#include "platform/error.h"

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
  // On a server, the table's storage parameters ("fillfactor = 40, ...");
  // a file packs its pages itself. Empty for the server's defaults.
  std::string server_storage;
};

struct QuerySpec {
  std::string name;
  std::string sql;
  std::vector<std::string> parameters;
};

// The three report kinds name their layout tables by a word and a suffix.
const char* const kReportKinds[] = {"日報", "月報", "年報"};

// ---------------------------------------------------------------------------
// Master database.

TableSpec TagMaster() {
  return {"M_TAG",
          {
              IntField("TAG_ID"),     TextField("TAG"),       TextField("TAG名称"),
              TextField("有効桁"),  // number-format pattern such as "0.00"
              RealField("最大値"),    RealField("最小値"),    IntField("大項目NO"),
              IntField("中項目NO"),   IntField("小項目NO"),   IntField("単位NO"),
              IntField("TOTAL_FLG"),  IntField("AVE_FLG"),    IntField("MAX_FLG"),
              IntField("MIN_FLG"),    IntField("収集種別"),   IntField("種別"),
              IntField("P種別"),      RealField("パルスMAX"), RealField("換算係数"),
              IntField("A"),          IntField("B"),          IntField("C"),
              IntField("D"),          IntField("E"),          IntField("F"),
              TextField("CALC"),      TextField("CellName"),  IntField("ExFlg"),
              TextField("QueryTEXT"),
          },
          // Every pass walks the tags in TAG order.
          {{"TAG", {"TAG"}}},
          "TAG_ID"};
}

// 大項目情報, 中項目情報, 小項目情報 and M_UNIT: a key and a name. Lists and
// look-ups go by name.
TableSpec HeadingTable(const std::string& table, const char* key) {
  return {table, {IntField(key), TextField("名称")}, {{"名称", {"名称"}}}, key};
}

TableSpec CounterMemory() {
  return {"パルステーブル",
          {
              IntField("TAG_ID"),
              TextField("data"),  // the reading as text, at most 12 characters
              TimeField(kCounterReadTimeField),
          },
          {{"PrimaryKey", {"TAG_ID"}, true, true}},
          ""};
}

// No unique key on the layout, title and print-list tables: the settings
// program moves pages by rewriting page numbers row by row, and it keeps
// them unique itself.
TableSpec LayoutTable(const std::string& kind) {
  const std::string table = kind + "情報";
  return {table,
          {IntField("ページNO"), IntField("項目NO"), IntField("TAG_ID")},
          {{"ページNO", {"ページNO", "項目NO"}}},
          ""};
}

TableSpec PageTitleTable(const std::string& kind) {
  const std::string table = kind + "ページタイトル";
  return {table, {IntField("PAGE"), TextField("Title")}, {{"PAGE", {"PAGE"}}}, ""};
}

TableSpec PrintListTable(const std::string& kind) {
  const std::string table = kind + "出力ページ";
  return {table, {IntField("PAGE")}, {{"PAGE", {"PAGE"}}}, ""};
}

std::vector<TableSpec> MasterTables() {
  std::vector<TableSpec> tables = {
      TagMaster(),
      HeadingTable("大項目情報", "大項目NO"),
      HeadingTable("中項目情報", "中項目NO"),
      HeadingTable("小項目情報", "小項目NO"),
      HeadingTable("M_UNIT", "単位NO"),
      CounterMemory(),
  };
  for (const char* kind : kReportKinds) tables.push_back(LayoutTable(kind));
  for (const char* kind : kReportKinds) tables.push_back(PageTitleTable(kind));
  for (const char* kind : kReportKinds) tables.push_back(PrintListTable(kind));
  return tables;
}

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
std::string SortQuerySql(const std::string& kind) {
  const std::string table = "[" + kind + "情報]";
  return "SELECT [ページNO], [項目NO], [TAG_ID] FROM " + table + " ORDER BY [ページNO], [項目NO]";
}

std::string PageQuerySql(const std::string& kind) {
  const std::string l = "[" + kind + "情報]";
  auto tag = [](const char* field) {
    return std::string("[M_TAG].[") + field + "] AS [" + field + "]";
  };
  return "SELECT " + l + ".[ページNO] AS [ページNO], " + l + ".[項目NO] AS [項目NO], " +
         tag("TAG_ID") + ", " + tag("TAG") + ", " + tag("TAG名称") + ", " + tag("大項目NO") + ", " +
         tag("中項目NO") + ", " + tag("小項目NO") + ", " + tag("単位NO") + ", " + tag("P種別") +
         ", " + tag("収集種別") + ", " + tag("種別") + ", " + tag("有効桁") + ", " +
         tag("TOTAL_FLG") + ", " + tag("AVE_FLG") + ", " + tag("MAX_FLG") + ", " + tag("MIN_FLG") +
         " FROM " + l + " INNER JOIN [M_TAG] ON " + l + ".[TAG_ID] = [M_TAG].[TAG_ID] WHERE " + l +
         ".[ページNO] = [Set_Date] ORDER BY " + l + ".[項目NO]";
}

std::string HeadingQuerySql(const std::string& table, const char* key) {
  return std::string("SELECT [") + key + "] AS [" + key +
         "], COALESCE([名称], '') AS [名称] FROM [" + table + "] ORDER BY [" + key + "]";
}

std::vector<QuerySpec> MasterQueries() {
  std::vector<QuerySpec> queries;
  for (const char* kind : kReportKinds) {
    queries.push_back({std::string(kind) + "情報ソート", SortQuerySql(kind), {}});
  }
  for (const char* kind : kReportKinds) {
    queries.push_back({std::string(kind) + "情報ページ単位抽出", PageQuerySql(kind), {"Set_Date"}});
  }
  queries.push_back({"大項目情報抽出", HeadingQuerySql("大項目情報", "大項目NO"), {}});
  queries.push_back({"中項目情報抽出", HeadingQuerySql("中項目情報", "中項目NO"), {}});
  queries.push_back({"小項目情報抽出", HeadingQuerySql("小項目情報", "小項目NO"), {}});
  queries.push_back({"M_UNITGET", HeadingQuerySql("M_UNIT", "単位NO"), {}});
  return queries;
}

// ---------------------------------------------------------------------------
// Data database.

// A server keeps the version a row had before each update until it is
// reclaimed, and every hourly run updates each tag's row of the day, the
// month and the year. A twentieth of each page kept free when rows are
// added holds the next versions of its rows, so an update stays on its page,
// where the server reclaims the old version itself and adds no index entry;
// a vacuum soon after the runs returns whatever is left. A page kept
// emptier only makes the table larger (bench/table_space_bench.cc).
constexpr char kPeriodTableStorage[] = "fillfactor = 95, autovacuum_vacuum_scale_factor = 0.01";

// D_DDAT (24 hours), D_MDAT (31 days), D_YDAT (12 months): one row per tag
// and period key, every value a text. The aggregation finds a tag's row
// among the period's rows; the purge and the reports select by DATE.
TableSpec PeriodTable(const std::string& table, int slots) {
  std::vector<FieldDef> fields = {Required(IntField("TAG_ID")), Required(TextField("DATE"))};
  for (int i = 1; i <= slots; ++i) {
    fields.push_back({"DATA_" + std::to_string(i), "TEXT", false});
  }
  for (const char* summary : {"TOTAL", "AVE", "MAX", "MIN"}) fields.push_back(TextField(summary));
  return {table,
          std::move(fields),
          {{"PrimaryKey", {"TAG_ID", "DATE"}, true, true}, {"DATE", {"DATE"}}},
          "",
          {},
          kPeriodTableStorage};
}

std::vector<TableSpec> DataTables() {
  return {PeriodTable("D_DDAT", 24), PeriodTable("D_MDAT", 31), PeriodTable("D_YDAT", 12)};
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
          {Required(IntField("TAG_ID")), Required(TimeField("DATE")), RealField("DATA")},
          {{"TAG_ID", {"TAG_ID", "DATE"}}},
          "",
          {"DATE", "TAG_ID"}};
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
    if (!spec.server_storage.empty()) db::SetServerStorage(db, spec.name, spec.server_storage);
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
  const std::pair<const char*, const char*> tables[] = {
      {"大項目情報", "大項目NO"},
      {"中項目情報", "中項目NO"},
      {"小項目情報", "小項目NO"},
      {"M_UNIT", "単位NO"},
  };
  for (const auto& [table, key] : tables) {
    const std::string where = std::string(" WHERE [") + key + "] = 1";
    auto existing = master.OpenRecordset(std::string("SELECT * FROM [") + table + "]" + where,
                                         db::RecordsetType::kSnapshot);
    const bool present = existing->RecordCount() != 0;
    existing->Close();
    if (present) continue;
    master.Execute(std::string("INSERT INTO [") + table + "] ([" + key + "], [名称]) VALUES (?, ?)",
                   {db::Value(1), db::Value("")});
  }
}

void CreateDataSchema(db::Database& data) { CreateTables(data, DataTables()); }

void CreateIntervalTables(db::Database& data) {
  for (const std::string& name : IntervalTableNames()) CreateIntervalTable(data, name);
}

void CreateIntervalTable(db::Database& data, const std::string& name) {
  if (name != "D_5DAT" && name != "D_30DAT") {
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

std::vector<std::string> MasterQueryNames() {
  std::vector<std::string> names;
  for (const QuerySpec& q : MasterQueries()) names.push_back(q.name);
  return names;
}

std::vector<std::string> DataTableNames() { return NamesOf(DataTables()); }

std::vector<std::string> IntervalTableNames() { return {"D_5DAT", "D_30DAT"}; }

}  // namespace velmori
