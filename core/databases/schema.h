#ifndef VELMORI_CORE_DATABASES_SCHEMA_H_
#define VELMORI_CORE_DATABASES_SCHEMA_H_

// The layout of the installation's databases, in one place: every table,
// index and stored query of the master database (Velmori.mdb) and of the
// data database (LXData.mdb, and its backup copy, which has the same
// layout). No program of the system creates them in its run; an empty
// installation is made from these definitions (the mkinstall tool), and
// the table converter re-creates the interval tables from them.
//
// Every value column of the period tables, every pattern and name is TEXT,
// so the engine never turns a stored "0.00" into the number 0; TAG texts
// keep the engine's binary collation, which orders them by their UTF-8
// bytes.

#include <string>
#include <vector>

#include "core/databases/schema_names.h"
#include "platform/db/db.h"

namespace velmori {

// Master database: tag master, heading and unit tables, layout rows, page
// titles, print lists, counter memory, and the stored queries that the
// printing program reads. The database must be empty.
void CreateMasterSchema(db::Database& master);

// The master's stored queries, made anew (a query of the same name is
// replaced). A copy from another database takes these, never the other
// database's: a query's text is SQL that the programs run.
void CreateMasterQueries(db::Database& master);

// The rows every installed master database holds: key 1 ("no heading",
// "no unit", name "") of 大項目情報, 中項目情報, 小項目情報 and M_UNIT.
// Kept apart from the schema so a schema can be built without rows.
void InstallMasterDefaults(db::Database& master);

// Data database (or backup data database): the daily, monthly and yearly
// tables D_DDAT, D_MDAT and D_YDAT.
void CreateDataSchema(db::Database& data);

// The interval tables D_5DAT and D_30DAT of a data database. Apart from
// CreateDataSchema because the table converter adds them to an existing
// data database.
void CreateIntervalTables(db::Database& data);
// One interval table, "D_5DAT" or "D_30DAT", with its indexes; any other
// name is an invalid-procedure-call Failure.
void CreateIntervalTable(db::Database& data, const std::string& name);

// On a PostgreSQL server the master and data databases are two schemas of
// one database.
inline constexpr char kMasterSchema[] = "master";
inline constexpr char kDataSchema[] = "data";

// Both databases as those schemas of a server's database (opened by
// Database::OpenServerDatabase), with the same tables, indexes and stored
// queries as the files, made in the transaction in hand if one is open.
// The server's form of each table is the engine's translation of the
// file's. Without the master's default rows; leaves "master" in use.
void CreateServerSchemas(db::Database& server);

// A table of the layout: its name, its columns with their types, and the
// column the database numbers when a row comes without it (empty for a
// table without one). For whatever moves rows into the layout from
// elsewhere and must know every column by name.
struct TableLayout {
  std::string name;
  std::vector<db::FieldDef> fields;
  std::string autonumber_key;
};

// The tables of a server's schema (kMasterSchema, or kDataSchema with the
// interval tables after the others), in creation order; none for any
// other name.
std::vector<TableLayout> SchemaTables(const std::string& schema);

// Names of what the functions above make, in creation order.
std::vector<std::string> MasterTableNames();
std::vector<std::string> DataTableNames();      // D_DDAT, D_MDAT, D_YDAT
std::vector<std::string> IntervalTableNames();  // D_5DAT, D_30DAT

}  // namespace velmori

#endif  // VELMORI_CORE_DATABASES_SCHEMA_H_
