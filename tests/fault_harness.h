#ifndef VELMORI_TESTS_FAULT_HARNESS_H_
#define VELMORI_TESTS_FAULT_HARNESS_H_

// What the fault scenarios share: starting the built programs of a
// temporary installation as separate processes (so they can be killed or
// run side by side), waiting for them, and looking at the databases with
// the engine alone, as an engineer would with the sqlite3 shell.

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/testing/plant_fixture.h"
#include "platform/db/db.h"
#include "platform/process/spawn.h"
#include "testsupport/crlf_lines.h"
#include "testsupport/pg_database.h"
#include "testsupport/wait.h"

namespace velmori::fault {

namespace fs = std::filesystem;

// Starts `program` with the clock at `now` ("yyyy/mm/dd hh:nn:ss") and at
// most one argument; standard output and error go to `output`.
inline pid_t Start(const fs::path& program, const std::string& now,
                   const std::string& argument = "", const fs::path& output = "/dev/null") {
  // Everything the child needs is made before fork: the test may have a
  // thread of its own running, and the child must not allocate.
  std::vector<std::string> env_text = {"VELMORI_NOW=" + now};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("VELMORI_NOW=")) continue;
    env_text.emplace_back(*e);
  }
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string path = program.string();
  std::string arg = argument;
  std::vector<char*> argv = {path.data()};
  if (!arg.empty()) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string out = output.string();

  const pid_t pid = fork();
  if (pid != 0) return pid;
  // As a scheduler starts them, whatever the test runner ignores.
  for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
  }
  execve(path.c_str(), argv.data(), env.data());
  _exit(127);
}

// The exit status of a started program, or 128 + the signal that ended it.
inline int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

inline int Run(const fs::path& program, const std::string& now, const std::string& argument = "",
               const fs::path& output = "/dev/null") {
  return Wait(Start(program, now, argument, output));
}

// What WaitAtMost answers for a program that was still running.
constexpr int kStillRunning = -2;

// The exit status as Wait gives it, or kStillRunning for a program that
// had not ended after `limit`; that one is killed, so a program that hangs
// fails its test instead of holding it for ever.
inline int WaitAtMost(pid_t pid, std::chrono::seconds limit = test::kWaitLimit) {
  int status = 0;
  pid_t done = 0;
  const bool ended = test::WaitUntil(
      [&] {
        done = waitpid(pid, &status, WNOHANG);
        return done == pid || (done < 0 && errno != EINTR);
      },
      limit);
  if (!ended) {
    kill(pid, SIGKILL);
    Wait(pid);
    return kStillRunning;
  }
  if (done != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// False when a copy of `program` still runs after the wait limit.
inline bool WaitUntilEnded(const fs::path& program) {
  return test::WaitUntil([&] { return !ProgramRunning(program); });
}

// The engine's own handle on a database file, for checks the programs'
// layer would hide (integrity, exact stored values).
class RawDb {
 public:
  explicit RawDb(const fs::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      error_ = db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open";
    }
    if (db_ != nullptr) sqlite3_busy_timeout(db_, 60000);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Every row of the statement's result, each as "column=value|..." with
  // Null shown as <null>; an engine failure as a single "error: ..." row.
  std::vector<std::string> Rows(const std::string& sql) {
    if (!error_.empty()) return {"error: " + error_};
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      return {std::string("error: ") + sqlite3_errmsg(db_)};
    }
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        if (c > 0) row += '|';
        row += sqlite3_column_name(stmt, c);
        row += '=';
        const unsigned char* text = sqlite3_column_text(stmt, c);
        row += text == nullptr ? "<null>" : reinterpret_cast<const char*>(text);
      }
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) rows.push_back(std::string("error: ") + sqlite3_errmsg(db_));
    sqlite3_finalize(stmt);
    return rows;
  }

  std::string Scalar(const std::string& sql) {
    const std::vector<std::string> rows = Rows(sql);
    if (rows.size() != 1) return "<" + std::to_string(rows.size()) + " rows>";
    const size_t eq = rows[0].find('=');
    return eq == std::string::npos ? rows[0] : rows[0].substr(eq + 1);
  }

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
};

// "ok" for a sound database file, else what the engine found.
inline std::string IntegrityCheck(const fs::path& path) {
  RawDb db(path);
  std::vector<std::string> rows = db.Rows("PRAGMA integrity_check");
  std::string out;
  for (const std::string& r : rows) out += (out.empty() ? "" : "\n") + r;
  return out == "integrity_check=ok" ? "ok" : out;
}

// Every row of every table, sorted, so two databases that hold the same
// rows compare equal whatever order the rows were written in.
inline std::map<std::string, std::vector<std::string>> Contents(const fs::path& path) {
  RawDb db(path);
  std::map<std::string, std::vector<std::string>> tables;
  for (const std::string& row :
       db.Rows("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name")) {
    const std::string name = row.substr(row.find('=') + 1);
    std::vector<std::string> rows = db.Rows("SELECT * FROM \"" + name + "\"");
    std::sort(rows.begin(), rows.end());
    tables[name] = std::move(rows);
  }
  return tables;
}

// The lines of a log file's text (CR LF ends; a CR inside a line stays).
inline std::vector<std::string> LogLines(const std::string& text) { return test::CrLfLines(text); }

// A log's lines without their time of day: a program's clock runs on from
// VELMORI_NOW, so a slower run logs the same line a second later.
inline std::vector<std::string> LogLinesWithoutTimes(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string line : LogLines(text)) {
    const size_t time = line.find(':');
    if (time != std::string::npos && time >= 2) line.erase(time - 2, 8);
    lines.push_back(line);
  }
  return lines;
}

// Failure reports in a log's text: the phase lines every run handler
// writes ("...保存エラー発生") and their detail lines.
inline bool HasRunFailure(const std::string& log_text) {
  return log_text.find("保存エラー発生") != std::string::npos ||
         log_text.find("ｴﾗｰ番号") != std::string::npos;
}

// Adds `count` tags named prefix + a four-digit number in one transaction
// (a plant of a thousand tags through record sets would take long).
inline std::vector<int64_t> AddTags(test::PlantFixture& plant, const std::string& prefix, int count,
                                    int kind = 0, int collection = 1,
                                    const std::string& pattern = "0.0") {
  db::Database& master = plant.master();
  std::map<std::string, int64_t> added;
  {
    db::Transaction adding(master);
    for (int i = 0; i < count; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "%s%04d", prefix.c_str(), i);
      master.Execute(
          "INSERT INTO M_TAG (TAG, TAG名称, 有効桁, 最大値, 最小値, 大項目NO, 中項目NO, "
          "小項目NO, 単位NO, TOTAL_FLG, AVE_FLG, MAX_FLG, MIN_FLG, 収集種別, 種別, "
          "P種別, パルスMAX, 換算係数, A, B, C, D, E, F, CALC, CellName, ExFlg) "
          "VALUES (?, ?, ?, 1e9, -1e9, 1, 1, 1, 1, 1, 1, 1, 1, ?, 0, ?, 99999999, 1, "
          "0, 0, 0, 0, 0, 0, '', '', 0)",
          {std::string(name), std::string(name), pattern, collection, kind});
      added[name] = 0;
    }
    adding.Commit();
  }
  auto tags = master.OpenRecordset("SELECT TAG_ID, TAG FROM M_TAG", db::RecordsetType::kSnapshot);
  for (; !tags->Eof(); tags->MoveNext()) {
    auto it = added.find(tags->Field("TAG").AsText());
    if (it != added.end()) it->second = tags->Field("TAG_ID").AsInteger();
  }
  std::vector<int64_t> ids;
  for (const auto& [name, id] : added) ids.push_back(id);
  return ids;
}

// The rows of the installation's data (or master) database as an engineer
// sees them with the engine's own shell (sqlite3 or psql), whichever holds
// it. Each row is its fields joined by '|'; a failure is a single
// "error: ..." row.
class DataTables {
 public:
  explicit DataTables(test::PlantFixture& plant, bool master = false)
      : plant_(plant), master_(master) {}

  std::vector<std::string> Rows(const std::string& sql) {
    if (!plant_.on_server()) {
      return RawDb(plant_.Path(master_ ? "LX_DataBase/Velmori.mdb" : "LX_DataBase/LXData.mdb"))
          .Rows(sql);
    }
    const test::PsqlResult r =
        test::RunPsql(plant_.server()->uri(), std::string("SET search_path = ") +
                                                  (master_ ? "master" : "data") + "; " + sql);
    if (r.status != 0) return {"error: " + r.err};
    std::vector<std::string> rows;
    size_t from = 0;
    for (size_t nl; (nl = r.out.find('\n', from)) != std::string::npos; from = nl + 1) {
      rows.push_back(r.out.substr(from, nl - from));
    }
    if (from < r.out.size()) rows.push_back(r.out.substr(from));
    return rows;
  }

  std::string Scalar(const std::string& sql) {
    const std::vector<std::string> rows = Rows(sql);
    if (rows.size() != 1) return "<" + std::to_string(rows.size()) + " rows>";
    if (plant_.on_server()) return rows[0];
    const size_t eq = rows[0].find('=');
    return eq == std::string::npos ? rows[0] : rows[0].substr(eq + 1);
  }

 private:
  test::PlantFixture& plant_;
  bool master_;
};

// "ok" when both databases are sound; a server keeps its own.
inline std::string SoundDatabases(test::PlantFixture& plant) {
  if (plant.on_server()) return "ok";
  const std::string master = IntegrityCheck(plant.Path("LX_DataBase/Velmori.mdb"));
  const std::string data = IntegrityCheck(plant.Path("LX_DataBase/LXData.mdb"));
  return master == "ok" && data == "ok" ? "ok" : master + "\n" + data;
}

// Every row of every table of the schemas master and data of a server's
// database, sorted, the hidden key left out: a transaction undone does not
// give back the numbers it drew.
inline std::map<std::string, std::vector<std::string>> Contents(const test::PgDatabase& server) {
  std::map<std::string, std::vector<std::string>> tables;
  std::string all;
  size_t n = 0;
  const std::string names = server.Psql(
      "SELECT format('%I.%I', n.nspname, c.relname) FROM pg_class c JOIN pg_namespace n ON "
      "n.oid = c.relnamespace WHERE n.nspname IN ('master', 'data') AND c.relkind = 'r' "
      "ORDER BY 1");
  size_t from = 0;
  for (size_t nl; (nl = names.find('\n', from)) != std::string::npos; from = nl + 1) {
    const std::string name = names.substr(from, nl - from);
    tables[name];
    all += (n++ > 0 ? " UNION ALL " : "") + std::string("SELECT $n$") + name +
           "$n$, (to_jsonb(t) - 'velmori_rowid')::text FROM " + name + " t";
  }
  if (all.empty()) return tables;
  const std::string rows = server.Psql(all);
  from = 0;
  for (size_t nl; (nl = rows.find('\n', from)) != std::string::npos; from = nl + 1) {
    const std::string row = rows.substr(from, nl - from);
    const size_t bar = row.find('|');
    tables[row.substr(0, bar)].push_back(row.substr(bar + 1));
  }
  for (auto& [table, list] : tables) std::sort(list.begin(), list.end());
  return tables;
}

// Every row of every table of both databases, sorted; on a server as above.
inline std::map<std::string, std::vector<std::string>> Contents(test::PlantFixture& plant) {
  if (plant.on_server()) return Contents(*plant.server());
  std::map<std::string, std::vector<std::string>> tables =
      Contents(plant.Path("LX_DataBase/Velmori.mdb"));
  for (auto& [table, rows] : Contents(plant.Path("LX_DataBase/LXData.mdb"))) {
    tables["data." + table] = rows;
  }
  return tables;
}

// What both databases hold now, to be put back later: a copy of the
// database folder, or a database on the server made from the test's one.
class DatabaseSnapshot {
 public:
  explicit DatabaseSnapshot(test::PlantFixture& plant) : plant_(plant) {
    if (!plant_.on_server()) {
      Copy(plant_.Path("LX_DataBase"), plant_.Path("snapshot"));
      return;
    }
    copy_ = plant_.server()->name() + "_snapshot";
    Admin("CREATE DATABASE \"" + copy_ + "\" TEMPLATE \"" + plant_.server()->name() + "\"");
  }
  ~DatabaseSnapshot() {
    if (!copy_.empty())
      test::RunPsql(test::PgBaseUri(), "DROP DATABASE IF EXISTS \"" + copy_ + "\"");
  }
  DatabaseSnapshot(const DatabaseSnapshot&) = delete;
  DatabaseSnapshot& operator=(const DatabaseSnapshot&) = delete;

  // The databases as they were; nothing may have them open.
  void Restore() {
    if (copy_.empty()) {
      Copy(plant_.Path("snapshot"), plant_.Path("LX_DataBase"));
      return;
    }
    const std::string name = plant_.server()->name();
    Admin("DROP DATABASE \"" + name + "\" WITH (FORCE)");
    Admin("CREATE DATABASE \"" + name + "\" TEMPLATE \"" + copy_ + "\"");
  }

 private:
  // The folder's files, journals included.
  static void Copy(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
      fs::copy_file(entry.path(), to / entry.path().filename());
    }
  }
  static void Admin(const std::string& sql) {
    const test::PsqlResult r = test::RunPsql(test::PgBaseUri(), sql);
    if (r.status != 0) throw std::runtime_error(sql + ": " + r.err);
  }

  test::PlantFixture& plant_;
  std::string copy_;
};

}  // namespace velmori::fault

#endif  // VELMORI_TESTS_FAULT_HARNESS_H_
