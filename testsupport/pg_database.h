#ifndef VELMORI_TESTSUPPORT_PG_DATABASE_H_
#define VELMORI_TESTSUPPORT_PG_DATABASE_H_

// The tests' PostgreSQL databases. VELMORI_TEST_PG holds the base URI of a
// running cluster (scripts/pg_cluster.sh starts one for the test command,
// and its password file goes in PGPASSFILE); without it the tests of the
// database server skip:
//
//   if (!test::PgAvailable()) GTEST_SKIP() << test::kNoPgCluster;
//   test::PgDatabase pg;   // a fresh, empty database of its own
//   ... pg.uri() ...
//
// Everything goes through psql, so test support needs no client library.

#include <filesystem>
#include <string>

namespace velmori::test {

inline constexpr char kNoPgCluster[] = "VELMORI_TEST_PG names no PostgreSQL cluster";

// Whether VELMORI_TEST_PG is set. A cluster it names that cannot be reached
// fails the tests that use it: it was meant to be there. Asking fails a
// test that has not declared it needs the server (test_needs.h).
bool PgAvailable();
// VELMORI_TEST_PG, "" when it is not set.
std::string PgBaseUri();

// `uri` naming the database `name` instead of its own.
std::string PgUriWithDatabase(const std::string& uri, const std::string& name);

struct PsqlResult {
  int status = -1;  // psql's exit status; 0 when every statement ran
  std::string out;  // rows unaligned, fields by '|', without a heading
  std::string err;
};

// Runs `sql` (or, with a path, the file) with psql on the database `uri`
// names, stopping at the first error; never asks for a password.
PsqlResult RunPsql(const std::string& uri, const std::string& sql);
PsqlResult RunPsqlFile(const std::string& uri, const std::filesystem::path& file);

// A database with a name of its own on the test cluster, made empty here
// and dropped, with any connection still open to it, when this goes.
// Making it throws std::runtime_error with psql's words when it fails.
class PgDatabase {
 public:
  PgDatabase();
  ~PgDatabase();
  PgDatabase(const PgDatabase&) = delete;
  PgDatabase& operator=(const PgDatabase&) = delete;

  const std::string& name() const { return name_; }
  const std::string& uri() const { return uri_; }

  // Runs `sql` on this database: psql's output; a failure throws
  // std::runtime_error with psql's words.
  std::string Psql(const std::string& sql) const;
  std::string PsqlFile(const std::filesystem::path& file) const;

 private:
  std::string name_;
  std::string uri_;
};

}  // namespace velmori::test

#endif  // VELMORI_TESTSUPPORT_PG_DATABASE_H_
