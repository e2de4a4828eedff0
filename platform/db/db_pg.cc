#include "platform/db/db_pg.h"

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/error.h"
#include "platform/db/db_pg_connect.h"
#include "platform/db/db_pg_wait.h"
#include "platform/db/db_uri.h"
#include "platform/db/pg_password_file.h"
#include "platform/db/sql_translate.h"
#include "platform/process/stop_signal.h"

namespace velmori::db {
namespace {

// Type identifiers of the server's built-in types.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTextOid = 25;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kBpcharOid = 1042;
constexpr Oid kVarcharOid = 1043;
constexpr Oid kDateOid = 1082;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kTimestamptzOid = 1184;
constexpr Oid kNumericOid = 1700;

std::atomic<int64_t> round_trips{0};

void CountRoundTrip() { round_trips.fetch_add(1, std::memory_order_relaxed); }

std::atomic<int64_t> statements{0};

void CountStatements(int64_t n) { statements.fetch_add(n, std::memory_order_relaxed); }

// What the program sends only to tidy up (a statement's undo, a prepared
// statement let go, a rollback) is waited for this long at most: dropping
// the connection does the same on the server, and a failure being unwound
// must not wait a statement's whole limit again.
constexpr std::chrono::milliseconds kTidyingWait = kAnswerMargin;

// The hidden key every table of the layer has on the server.
constexpr char kRowidColumn[] = "velmori_rowid";

// What an auto-number key's trigger runs (PostgresAutonumberTrigger): the
// key's counter moves past a key given explicitly, never back.
constexpr char kAutonumberFunction[] =
    "CREATE OR REPLACE FUNCTION velmori_autonumber_follows() RETURNS trigger LANGUAGE plpgsql AS "
    "$$\n"
    "DECLARE\n"
    "  seq regclass := pg_get_serial_sequence(format('%I.%I', TG_TABLE_SCHEMA, TG_TABLE_NAME),\n"
    "                                         TG_ARGV[0])::regclass;\n"
    "  key bigint := (to_jsonb(NEW) ->> TG_ARGV[0])::bigint;\n"
    "BEGIN\n"
    "  IF key > coalesce(pg_sequence_last_value(seq), 0) THEN\n"
    "    PERFORM setval(seq, key);\n"
    "  END IF;\n"
    "  RETURN NULL;\n"
    "END\n"
    "$$";

Affinity AffinityOfType(Oid type) {
  switch (type) {
    case kBoolOid:
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid: return Affinity::kInteger;
    case kFloat4Oid:
    case kFloat8Oid: return Affinity::kReal;
    case kNumericOid: return Affinity::kNumeric;
    case kDateOid:
    case kTimestampOid:
    case kTimestamptzOid: return Affinity::kDateTime;
    case kTextOid:
    case kBpcharOid:
    case kVarcharOid: return Affinity::kText;
    default: return Affinity::kNone;
  }
}

// A server's message may span lines (a hint, a second reason after a lost
// connection); the error log keeps one line per failure, so its lines are
// joined by "; ", without the indent of a continued line.
std::string OneLine(const std::string& s) {
  std::string out;
  bool pending_break = false;
  for (char c : s) {
    if (c == '\n' || c == '\r') {
      pending_break = !out.empty();
      continue;
    }
    if (pending_break) {
      if (c == '\t' || c == ' ') continue;
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += "; ";
      pending_break = false;
    }
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// `text` as an element of an array literal of the server.
std::string ArrayElement(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The array type of a built-in type; 0 for another.
Oid ArrayTypeOf(Oid type) {
  switch (type) {
    case kBoolOid: return 1000;
    case kInt2Oid: return 1005;
    case kInt4Oid: return 1007;
    case kInt8Oid: return 1016;
    case kTextOid: return 1009;
    case kFloat4Oid: return 1021;
    case kFloat8Oid: return 1022;
    case kBpcharOid: return 1014;
    case kVarcharOid: return 1015;
    case kDateOid: return 1182;
    case kTimestampOid: return 1115;
    case kTimestamptzOid: return 1185;
    case kNumericOid: return 1231;
    default: return 0;
  }
}

// The runs of a row's UPDATE (EngineStatement::MarkRowUpdate) as one
// statement: each parameter of the row's statement becomes an array of
// the same type, the rows' values in order, so the server takes each value
// as it takes the row's own.
struct RowBatch {
  std::string table;  // folded
  std::string sql;
  std::vector<Oid> types;

  // For a statement of `table` setting `columns` whose parameters the
  // server typed as `params` describes; none when one is of a type the
  // engine has no array for.
  static std::shared_ptr<const RowBatch> Make(const std::string& table,
                                              const std::vector<std::string>& columns,
                                              const PGresult* params) {
    const int n = PQnparams(params);
    if (n != static_cast<int>(columns.size()) + 1) return nullptr;
    auto batch = std::make_shared<RowBatch>();
    batch->table = FoldName(table);
    std::string set, arrays, names;
    for (int i = 0; i < n; ++i) {
      batch->types.push_back(ArrayTypeOf(PQparamtype(params, i)));
      if (batch->types.back() == 0) return nullptr;
      const std::string name = "velmori_" + std::to_string(i + 1);
      if (i < n - 1) set += (i > 0 ? ", " : "") + QuoteName(columns[i]) + " = velmori_rows." + name;
      arrays += i > 0 ? ", ?" : "?";
      names += (i > 0 ? ", " : "") + name;
    }
    batch->sql =
        PostgresDialect("UPDATE " + QuoteName(table) + " SET " + set + " FROM unnest(" + arrays +
                        ") AS velmori_rows(" + names + ") WHERE " + QuoteName(table) + "." +
                        kRowidColumn + " = velmori_rows.velmori_" + std::to_string(n));
    return batch;
  }
};

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PgEngine;

// The server connections of the process, each used by the thread that
// made it. While one of them waits for the server (a lock another program
// holds, at most the lock wait), the others of its thread sit idle, some
// inside a transaction the run keeps open beside the waiting one (a
// group's counter memory beside its cells): the server must not take that
// for a client gone and end them.
std::mutex engines_mutex;
std::vector<PgEngine*> engines;

// How often a wait looks at the thread's other connections.
constexpr std::chrono::milliseconds kIdleCheckEvery{500};

class PgStatement : public EngineStatement {
 public:
  PgStatement(PgEngine* engine, std::string name, Result description, std::string shown,
              const char* source, std::string trigger);
  ~PgStatement() override;

  void Bind(int index, const Value& v) override;
  bool Step() override;
  void RunLocked() override;
  void MarkRowUpdate(const std::string& table, const std::vector<std::string>& columns) override;
  bool InsertLater(RowidAnswer answer) override;
  void Reset() override {
    result_.reset();
    row_ = -1;
    for (auto& p : params_) p.reset();
  }
  int ColumnCount() override { return PQnfields(description_.get()); }
  std::string ColumnName(int j) override { return PQfname(description_.get(), j); }
  std::string ColumnTable(int j) override;
  std::string ColumnOrigin(int j) override;
  Affinity ColumnAffinity(int j) override { return AffinityOfType(PQftype(description_.get(), j)); }
  int64_t ColumnInt64(int j) override {
    std::vector<Value> v;
    AppendColumns(j, 1, nullptr, &v);
    return v[0].IsNull() ? 0 : v[0].AsInteger();
  }
  std::string ColumnText(int j) override {
    if (!result_ || PQgetisnull(result_.get(), row_, j)) return "";
    return PQgetvalue(result_.get(), row_, j);
  }
  void AppendColumns(int first, int count, const Affinity* affinities,
                     std::vector<Value>* row) override;

 private:
  PgEngine* engine_;
  std::string name_;
  Result description_;
  std::string shown_;
  const char* source_;
  std::vector<std::optional<std::string>> params_;
  Result result_;
  int row_ = -1;
  std::string trigger_;                   // made with the table the statement creates
  std::shared_ptr<const RowBatch> rows_;  // MarkRowUpdate's
};

class PgEngine : public Engine, public ServerEngine {
 public:
  PgEngine(Connection* conn, PGconn* pg, std::chrono::milliseconds answer_wait)
      : conn_(conn), pg_(pg), answer_wait_(answer_wait) {
    std::lock_guard<std::mutex> lock(engines_mutex);
    engines.push_back(this);
  }
  ~PgEngine() override {
    Close();
    std::lock_guard<std::mutex> lock(engines_mutex);
    std::erase(engines, this);
  }

  // The server's limit on the session idle in a transaction; zero for none.
  void SetIdleLimit(std::chrono::milliseconds limit) { idle_limit_ = limit; }

  // A session idle in a transaction while another connection of its thread
  // waits gets one empty exchange once a third of its idle limit has gone
  // by, which starts the server's count again: it is idle only as long as
  // the run's own wait. A server that does not answer that is given up, as
  // any other (the run finds out at the connection's next use); it waits
  // no longer than the waiting one, until `deadline`. In the waiting one's
  // last moment there is no time to ask: that wait ends either way.
  void KeepFromIdleLimit(ServerWait::Clock::time_point deadline) noexcept {
    const ServerWait::Clock::time_point now = ServerWait::Clock::now();
    if (pg_ == nullptr || idle_limit_ <= std::chrono::milliseconds::zero() ||
        PQtransactionStatus(pg_) != PQTRANS_INTRANS || now - answered_at_ < idle_limit_ / 3 ||
        deadline - now < kCancelWait)
      return;
    CountRoundTrip();
    ServerWait wait(std::clamp(std::chrono::ceil<std::chrono::milliseconds>(deadline - now),
                               std::chrono::milliseconds::zero(),
                               TidyingWait(std::min(answer_wait_, kTidyingWait), made_at_)));
    bool answered = PQsendQuery(pg_, "") == 1 && FlushWithin(pg_, wait);
    for (PGresult* r = nullptr; answered;) {
      answered = NextResultWithin(pg_, wait, &r);
      if (r == nullptr) break;
      PQclear(r);
    }
    if (!answered) {
      Abandon(wait);
      return;
    }
    answered_at_ = ServerWait::Clock::now();
  }

  // How long an answer of the server is waited for from now on.
  void SetAnswerWait(std::chrono::milliseconds wait) { answer_wait_ = wait; }

  // A statement put off by RunLocked, with its own copy of its values.
  struct PutOff {
    std::string name;
    std::vector<std::optional<std::string>> params;
    std::string shown;
    const char* source;
    // An insert's: told the rowid it returned (InsertLater).
    EngineStatement::RowidAnswer answer;
    // A row's UPDATE that can go with others of its statement.
    std::shared_ptr<const RowBatch> rows;
  };
  // Puts the statement off until the next exchange, in a transaction that
  // can take it; false when it is to run now.
  bool PutOffInTransaction(PutOff statement) {
    if (pg_ == nullptr || PQtransactionStatus(pg_) != PQTRANS_INTRANS) return false;
    put_off_.push_back(std::move(statement));
    CountChanges(1);
    return true;
  }

  // The statements put off, as the requests that send them: each the
  // put-offs it writes, by their place. A row's UPDATE joins the request of
  // its statement opened since the last insert, unless a put-off since
  // then wrote its row: the rows of a request are distinct, and only
  // writes of other rows go ahead of one another.
  static std::vector<std::vector<size_t>> Requests(const std::vector<PutOff>& batch) {
    std::vector<std::vector<size_t>> requests;
    std::map<std::string, size_t> open;                     // statement -> its request
    std::set<std::pair<std::string, std::string>> written;  // table, rowid
    for (size_t k = 0; k < batch.size(); ++k) {
      const PutOff& p = batch[k];
      // Made by MarkRowUpdate, p.params ends with the rowid.
      if (!p.rows || !p.params.back()) {
        open.clear();
        written.clear();
        requests.push_back({k});
        continue;
      }
      if (!written.emplace(p.rows->table, *p.params.back()).second) {
        open.clear();
        written.clear();
        written.emplace(p.rows->table, *p.params.back());
      }
      const auto [it, fresh] = open.try_emplace(p.name, requests.size());
      if (fresh) {
        requests.push_back({k});
      } else {
        requests[it->second].push_back(k);
      }
    }
    return requests;
  }

  // Sends the put-offs `members` (of one statement) as one statement.
  bool SendRequest(const std::vector<PutOff>& batch, const std::vector<size_t>& members) {
    const PutOff& first = batch[members.front()];
    std::vector<const char*> values;
    if (members.size() == 1) {
      for (const auto& v : first.params) values.push_back(v ? v->c_str() : nullptr);
      return PQsendQueryPrepared(pg_, first.name.c_str(), static_cast<int>(values.size()),
                                 values.data(), nullptr, nullptr, 0) == 1;
    }
    std::vector<std::string> arrays(first.params.size(), "{");
    for (size_t k : members) {
      for (size_t i = 0; i < arrays.size(); ++i) {
        const std::optional<std::string>& v = batch[k].params[i];
        if (arrays[i].size() > 1) arrays[i] += ',';
        arrays[i] += v ? ArrayElement(*v) : "NULL";
      }
    }
    for (std::string& a : arrays) values.push_back((a += '}').c_str());
    return PQsendQueryParams(pg_, first.rows->sql.c_str(), static_cast<int>(values.size()),
                             first.rows->types.data(), values.data(), nullptr, nullptr, 0) == 1;
  }

  // Sends the statements put off in one pipeline, `then` after them when
  // given, and waits for all: the result of `then`. The first statement
  // that failed or changed fewer rows than it was given fails here, and
  // the transaction is left for the caller to undo (the pipeline skips
  // what follows a failure).
  Result SendPutOff(const char* then, const char* source) {
    std::vector<PutOff> batch = std::move(put_off_);
    put_off_.clear();
    std::vector<std::string> let_go = std::move(let_go_);
    let_go_.clear();
    const std::string shown = then != nullptr ? then : batch.empty() ? "" : batch.front().shown;
    RequireConnection(source, shown);
    if (PQenterPipelineMode(pg_) != 1) throw FailureOf(nullptr, source, shown);
    const std::vector<std::vector<size_t>> requests = Requests(batch);
    bool sent = true;
    for (const std::vector<size_t>& members : requests) sent = sent && SendRequest(batch, members);
    if (then != nullptr)
      sent = sent && PQsendQueryParams(pg_, then, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    // Statements let go while these waited go after them, whatever came of them.
    for (const std::string& name : let_go) {
      const std::string sql = "DEALLOCATE " + name;
      sent = sent &&
             PQsendQueryParams(pg_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    }
    sent = sent && PQpipelineSync(pg_) == 1;
    if (!sent) {
      Failure f = FailureOf(nullptr, source, shown);
      PQexitPipelineMode(pg_);
      throw f;
    }
    const size_t answers = requests.size() + (then != nullptr ? 1 : 0) + let_go.size();
    CountRoundTrip();
    CountStatements(static_cast<int64_t>(answers));
    ServerWait wait = Waiting(answer_wait_);
    if (!FlushWithin(pg_, wait)) GiveUp(wait, source, shown);
    std::optional<Failure> failure;
    Result last;
    for (size_t k = 0; k < answers; ++k) {
      Result first = ReadAnswer(wait, source, shown);
      if (k >= requests.size()) {
        if (k == requests.size() && then != nullptr) last = std::move(first);
        continue;
      }
      // A request's put-offs share their statement, and so what a failure
      // of theirs names.
      const PutOff& p = batch[requests[k].front()];
      const ExecStatusType status = PQresultStatus(first.get());
      if (failure || status == PGRES_PIPELINE_ABORTED) continue;
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        failure = FailureOf(first.get(), p.source, p.shown);
        // Not the failure of a value of the statement in hand, which a
        // caller may pass over: the group it was sent for is undone.
        if (failure->number() == err::kTypeMismatch || failure->number() == err::kOverflow)
          failure = Failure(err::kDbGeneric, failure->source(), failure->description());
      } else if (PQcmdTuples(first.get()) != std::to_string(requests[k].size())) {
        failure = DbFailure(*conn_, err::kDbGeneric,
                            "Record is deleted: a row the transaction had locked was not written",
                            p.source, p.shown);
      } else if (p.answer && PQntuples(first.get()) == 1) {
        failure = p.answer(std::atoll(PQgetvalue(first.get(), 0, 0)));
      }
    }
    // The end of the pipeline.
    PGresult* sync = nullptr;
    if (!NextResultWithin(pg_, wait, &sync)) GiveUp(wait, source, shown);
    PQclear(sync);
    answered_at_ = ServerWait::Clock::now();
    PQexitPipelineMode(pg_);
    if (failure) throw *failure;
    return last;
  }
  // Before any other statement: what was put off goes first.
  void SendPutOff(const char* source) {
    if (!put_off_.empty()) SendPutOff(nullptr, source);
  }
  void SendWrites(const char* source) override { SendPutOff(source); }
  const std::string& path() const { return conn_->path; }
  void CountChanges(int64_t n) {
    last_changes_ = n;
    total_changes_ += n;
  }

  // The failure of a result (null: of the connection).
  Failure FailureOf(const PGresult* r, const char* source, const std::string& shown) const {
    const char* state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const std::string code = state != nullptr ? state : "";
    std::string text;
    if (const char* primary =
            r != nullptr ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr) {
      text = primary;
    } else {
      text = pg_ != nullptr ? OneLine(PQerrorMessage(pg_)) : given_up_;
    }
    int number = err::kDbGeneric;
    if (pg_ != nullptr && PQstatus(pg_) == CONNECTION_BAD) {
      text = "The connection to the database server was lost: " + text;
    } else if (code == "55P03" || code == "40P01") {
      number = err::kDbLocked;
      if (const char* context = PQresultErrorField(r, PG_DIAG_CONTEXT))
        text += " (" + std::string(context) + ")";
      text += " (another program kept it locked for " + WaitText(lock_wait_) + ")";
    } else if (code == "42P01") {
      number = err::kDbTableNotFound;
    } else if (code == "42601") {
      number = err::kDbSyntax;
    } else if (code == "22P02" || code == "22003" || code == "22007" || code == "22008") {
      number = err::kTypeMismatch;
    } else if (code == "53100") {
      number = err::kDiskFull;
    }
    if (!code.empty()) text += " [" + code + "]";
    return DbFailure(*conn_, number, OneLine(text), source, shown);
  }

  // Sends with `send` (a PQsend* call, false when it could not send) and
  // waits for every result: the last one, or the first that failed. Null
  // when nothing could be sent (FailureOf tells why). A server that does
  // not answer within the wait is given up (GiveUp).
  Result Exchange(const std::function<bool()>& send, const char* source, const std::string& shown,
                  std::chrono::milliseconds limit) {
    RequireConnection(source, shown);
    ServerWait wait = Waiting(limit);
    if (!send()) return Result(nullptr);
    if (!FlushWithin(pg_, wait)) GiveUp(wait, source, shown);
    Result kept;
    for (;;) {
      PGresult* r = nullptr;
      if (!NextResultWithin(pg_, wait, &r)) GiveUp(wait, source, shown);
      if (r == nullptr) break;
      if (!kept || !Failed(kept.get())) {
        kept.reset(r);
      } else {
        PQclear(r);
      }
    }
    answered_at_ = ServerWait::Clock::now();
    return kept;
  }
  Result Exchange(const std::function<bool()>& send, const char* source, const std::string& shown) {
    return Exchange(send, source, shown, answer_wait_);
  }

  // Statements of the engine's own that only tidy up, without parameters:
  // what fails of them, the connection given up included, is let go.
  // `sql` may be several, each ending before a ';' (the engine's own
  // statements hold no other).
  void Tidy(const std::string& sql) noexcept {
    CountStatements(1 + std::count(sql.begin(), sql.end(), ';'));
    try {
      Exchange([&] { return PQsendQuery(pg_, sql.c_str()) == 1; }, kDatabaseSource, sql,
               TidyingWait(std::min(answer_wait_, kTidyingWait), made_at_));
    } catch (...) {
    }
  }

  // A prepared statement run with its parameters. In a transaction it runs
  // under a savepoint of its own, sent with it in one go: a statement that
  // fails is undone alone and the transaction goes on, as in a SQLite file,
  // where the server would otherwise refuse every later statement of it.
  Result Execute(const std::string& name, const std::vector<const char*>& values,
                 const char* source, const std::string& shown) {
    SendPutOff(source);
    RequireConnection(source, shown);
    const int n = static_cast<int>(values.size());
    if (!InTransaction() || PQtransactionStatus(pg_) != PQTRANS_INTRANS ||
        PQenterPipelineMode(pg_) != 1) {
      CountRoundTrip();
      CountStatements(1);
      return Exchange(
          [&] {
            return PQsendQueryPrepared(pg_, name.c_str(), n, values.data(), nullptr, nullptr, 0) ==
                   1;
          },
          source, shown);
    }
    constexpr char kSavepoint[] = "SAVEPOINT velmori_statement";
    constexpr char kRelease[] = "RELEASE SAVEPOINT velmori_statement";
    const bool sent =
        PQsendQueryParams(pg_, kSavepoint, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
        PQsendQueryPrepared(pg_, name.c_str(), n, values.data(), nullptr, nullptr, 0) == 1 &&
        PQsendQueryParams(pg_, kRelease, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
        PQpipelineSync(pg_) == 1;
    Result results[3];
    if (sent) {
      CountRoundTrip();
      CountStatements(3);
      ReadPipeline(results, source, shown);
    }
    PQexitPipelineMode(pg_);
    if (!sent) return Result(nullptr);
    const ExecStatusType status = PQresultStatus(results[1].get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && PQstatus(pg_) == CONNECTION_OK) {
      CountRoundTrip();
      // The statement's own failure is the one to report, whatever becomes
      // of its undo.
      Tidy("ROLLBACK TO SAVEPOINT velmori_statement; RELEASE SAVEPOINT velmori_statement");
    }
    return std::move(results[1]);
  }

  // A statement of the engine's own, run at once.
  Result Run(const char* sql, const std::vector<std::string>& params, const char* source,
             const char* shown = nullptr) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    const std::string named = shown != nullptr ? shown : sql;
    SendPutOff(source);
    CountRoundTrip();
    CountStatements(1);
    Result r = Exchange(
        [&] {
          return PQsendQueryParams(pg_, sql, static_cast<int>(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0) == 1;
        },
        source, named);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
      throw FailureOf(r.get(), source, named);
    return r;
  }

  std::unique_ptr<EngineStatement> Prepare(const std::string& sql, const std::string& shown,
                                           const char* source) override {
    const std::string name = "velmori_" + std::to_string(++statement_count_);
    const std::string text = PostgresDialect(sql);
    SendPutOff(source);
    RequireConnection(source, shown);
    // The statement and its description in one exchange: on a distant
    // server each exchange is a round trip.
    Result results[2];
    const bool sent = PQenterPipelineMode(pg_) == 1 &&
                      PQsendPrepare(pg_, name.c_str(), text.c_str(), 0, nullptr) == 1 &&
                      PQsendDescribePrepared(pg_, name.c_str()) == 1 && PQpipelineSync(pg_) == 1;
    if (sent) {
      CountRoundTrip();
      ReadPipeline(results, source, shown);
    }
    PQexitPipelineMode(pg_);
    if (!sent) throw FailureOf(nullptr, source, shown);
    if (PQresultStatus(results[0].get()) != PGRES_COMMAND_OK)
      throw FailureOf(results[0].get(), source, shown);
    Result description = std::move(results[1]);
    if (PQresultStatus(description.get()) != PGRES_COMMAND_OK) {
      Failure f = FailureOf(description.get(), source, shown);
      Deallocate(name);
      throw f;
    }
    return std::make_unique<PgStatement>(this, name, std::move(description), shown, source,
                                         PostgresAutonumberTrigger(text));
  }

  void Deallocate(const std::string& name) {
    if (pg_ == nullptr || PQstatus(pg_) != CONNECTION_OK) return;
    // Not inside a transaction that failed: the statement goes with the
    // session's end all the same.
    if (PQtransactionStatus(pg_) == PQTRANS_INERROR) return;
    // One put off may still name it.
    if (!put_off_.empty()) {
      let_go_.push_back(name);
      return;
    }
    CountRoundTrip();
    Tidy("DEALLOCATE " + name);
  }

  // A connection given up stays open to its users, who are told why it
  // went, until it is closed.
  bool IsOpen() const override { return pg_ != nullptr || !given_up_.empty(); }
  void Close() override {
    if (pg_ != nullptr) PQfinish(pg_);  // a connection in non-blocking mode: no wait
    pg_ = nullptr;
    given_up_.clear();
  }

  bool InTransaction() override {
    return pg_ != nullptr && PQtransactionStatus(pg_) != PQTRANS_IDLE &&
           PQtransactionStatus(pg_) != PQTRANS_UNKNOWN;
  }
  // Programs take turns on one lock of the schema for their transactions,
  // as a SQLite file's writers take turns on its write lock.
  void BeginWrite(const char* source) override {
    Run("BEGIN", {}, source);
    try {
      LockSchema(source);
    } catch (...) {
      Rollback();
      throw;
    }
  }
  void TakeWriteLock(const char* source) override {
    if (InTransaction() && schema_locked_in_ != conn_->transaction_ends) LockSchema(source);
  }
  void LockSchema(const char* source) {
    Run("SELECT pg_advisory_xact_lock(hashtext(current_schema()))", {}, source,
        "BEGIN: the write lock of the schema");
    schema_locked_in_ = conn_->transaction_ends;
  }
  // Rows are locked as they are read for a write (RowLock); the schema's
  // lock is left to transactions that need every writer to wait.
  void BeginRowWrite(const char* source) override {
    Run("BEGIN", {}, source);
    rows_locked_in_ = conn_->transaction_ends;
  }
  // Both schemas of the database as the first statement of it finds them.
  void BeginSnapshot(const char* source) override {
    Run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, source);
  }
  void Commit(const char* source) override {
    Result r;
    if (put_off_.empty()) {
      CountRoundTrip();
      CountStatements(1);
      r = Exchange([&] { return PQsendQuery(pg_, "COMMIT") == 1; }, source, "COMMIT");
    } else {
      // The group's writes and their commit: one exchange.
      try {
        r = SendPutOff("COMMIT", source);
      } catch (...) {
        if (!InTransaction()) conn_->TransactionEnded(true);
        throw;
      }
    }
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK) {
      Failure f = FailureOf(r.get(), source, "COMMIT");
      if (!InTransaction()) conn_->TransactionEnded(true);
      throw f;
    }
    // A transaction a failed statement spoilt ends undone, which the
    // server reports as a success of its own.
    if (std::strcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0) {
      conn_->TransactionEnded(true);
      throw DbFailure(*conn_, err::kDbGeneric,
                      "The transaction was undone: a statement in it had failed", source, "COMMIT");
    }
    conn_->TransactionEnded(false);
  }
  void Rollback() noexcept override {
    put_off_.clear();
    if (!InTransaction()) return;
    std::string sql = "ROLLBACK";
    for (const std::string& name : let_go_) sql += "; DEALLOCATE " + name;
    let_go_.clear();
    CountRoundTrip();
    Tidy(sql);
    // A connection given up has ended its transaction with it.
    if (pg_ != nullptr) conn_->TransactionEnded(true);
  }

  int64_t TotalChanges() override { return total_changes_; }
  int64_t LastChanges() override { return last_changes_; }
  std::optional<int64_t> DataVersion() override { return std::nullopt; }

  std::optional<std::string> RelationType(const std::string& name) override {
    Result r =
        Run("SELECT CASE WHEN c.relkind IN ('v', 'm') THEN 'view' ELSE 'table' END FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND "
            "c.relname = $1 AND c.relkind IN ('r', 'p', 'v', 'm')",
            {FoldName(name)}, kDatabaseSource);
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return std::string(PQgetvalue(r.get(), 0, 0));
  }

  std::unordered_set<std::string> EngineFilled(const std::string& table) override {
    Result r =
        Run("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN "
            "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND "
            "c.relname = $1 AND a.attnum > 0 AND NOT a.attisdropped AND (a.atthasdef OR "
            "a.attidentity <> '' OR a.attgenerated <> '')",
            {FoldName(table)}, kRecordsetSource);
    std::unordered_set<std::string> filled;
    for (int i = 0; i < PQntuples(r.get()); ++i) filled.insert(PQgetvalue(r.get(), i, 0));
    return filled;
  }

  std::vector<std::vector<std::string>> UniqueKeys(const std::string& table) override {
    Result r = Run(
        "SELECT i.indexrelid::bigint, a.attname FROM pg_index i JOIN pg_class c ON c.oid = "
        "i.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace CROSS JOIN LATERAL "
        "unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) LEFT JOIN pg_attribute a ON "
        "a.attrelid = c.oid AND a.attnum = k.attnum WHERE n.nspname = current_schema() AND "
        "c.relname = $1 AND i.indisunique AND i.indpred IS NULL ORDER BY 1, k.ord",
        {FoldName(table)}, kRecordsetSource);
    std::map<std::string, std::pair<std::vector<std::string>, bool>> by_index;
    std::vector<std::string> order;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      const std::string index = PQgetvalue(r.get(), i, 0);
      auto [it, fresh] = by_index.try_emplace(index, std::vector<std::string>{}, true);
      if (fresh) order.push_back(index);
      if (PQgetisnull(r.get(), i, 1)) {
        it->second.second = false;  // an index on an expression
      } else {
        it->second.first.push_back(PQgetvalue(r.get(), i, 1));
      }
    }
    std::vector<std::vector<std::string>> keys;
    for (const std::string& index : order) {
      auto& [key, plain] = by_index[index];
      bool hidden = false;
      for (const std::string& c : key) hidden = hidden || c == kRowidColumn;
      if (plain && !hidden && !key.empty()) keys.push_back(key);
    }
    return keys;
  }

  const char* RowidColumn() const override { return kRowidColumn; }
  // Writers outside a transaction take no turn on the schema's lock: the
  // row read for a write in one is locked against them.
  const char* RowLock() const override { return " FOR UPDATE"; }
  const char* NullSafeEqual() const override { return "IS NOT DISTINCT FROM"; }

  // An insert that meets a unique key adds nothing and gives no row, which
  // leaves a transaction it runs in usable.
  std::string InsertTail() const override {
    return std::string(" ON CONFLICT DO NOTHING RETURNING ") + kRowidColumn;
  }
  // Only where a group's failure undoes the group whole: a failure of the
  // insert comes with the commit, not with the row.
  std::optional<std::string> LaterInsertTail(const std::vector<std::string>& key,
                                             const std::vector<std::string>& rest) override {
    if (!InTransaction() || PQtransactionStatus(pg_) != PQTRANS_INTRANS ||
        rows_locked_in_ != conn_->transaction_ends)
      return std::nullopt;
    std::string tail;
    if (!key.empty()) {
      tail = " ON CONFLICT (";
      for (size_t k = 0; k < key.size(); ++k) tail += (k > 0 ? ", " : "") + QuoteName(key[k]);
      tail += ") DO UPDATE SET ";
      // With nothing else to write, the key itself: the row comes back.
      const std::vector<std::string>& set = rest.empty() ? key : rest;
      for (size_t k = 0; k < set.size(); ++k) {
        const std::string name = QuoteName(set[k]);
        tail += (k > 0 ? ", " : "") + name + " = EXCLUDED." + name;
      }
    }
    return tail + " RETURNING " + kRowidColumn;
  }
  std::optional<int64_t> Insert(EngineStatement& insert, Failure* clash) override {
    if (insert.Step()) return insert.ColumnInt64(0);
    *clash = DbFailure(*conn_, err::kDbGeneric,
                       "The changes were not successful because they would create duplicate "
                       "values in a unique index",
                       kRecordsetSource, "");
    return std::nullopt;
  }

  std::string QueryDefsDdl() const override {
    return std::string("CREATE TABLE IF NOT EXISTS \"") + kQueryDefsTable +
           "\" (\"Name\" text PRIMARY KEY, \"SQL\" text "
           "NOT NULL, \"Parameters\" text NOT NULL DEFAULT '')";
  }
  void StoreQueryDef(const std::string& name, const std::string& sql, const std::string& parameters,
                     const char* source) override {
    // One name whatever its case, as in the SQLite file's table.
    const bool own = !InTransaction();
    if (own) BeginWrite(source);
    const std::string table = Quoted(FoldName(kQueryDefsTable));
    try {
      Run(("DELETE FROM " + table + " WHERE lower(name) = lower($1)").c_str(), {name}, source);
      Run(("INSERT INTO " + table + " (name, sql, parameters) VALUES ($1, $2, $3)").c_str(),
          {name, sql, parameters}, source);
      CountChanges(1);
      if (own) Commit(source);
    } catch (...) {
      if (own) Rollback();
      throw;
    }
  }

  std::vector<std::string> ServerContents(const char* source) override {
    Result r = Run(
        "SELECT n.nspname FROM pg_namespace n WHERE n.nspname NOT IN ('public', "
        "'information_schema') AND n.nspname NOT LIKE 'pg\\_%' UNION ALL SELECT n.nspname || '.' "
        "|| c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
        "c.relkind IN ('r', 'p', 'v', 'm', 'f') AND n.nspname <> 'information_schema' AND "
        "n.nspname NOT LIKE 'pg\\_%' ORDER BY 1",
        {}, source);
    std::vector<std::string> contents;
    for (int i = 0; i < PQntuples(r.get()); ++i) contents.push_back(PQgetvalue(r.get(), i, 0));
    return contents;
  }

  std::vector<std::string> LackingRights(const std::vector<std::string>& tables,
                                         const char* source) override {
    std::string names = "{";
    std::string folded = "{";
    for (const std::string& t : tables) {
      names += (names.size() > 1 ? "," : "") + ArrayElement(t);
      folded += (folded.size() > 1 ? "," : "") + ArrayElement(FoldName(t));
    }
    names += "}";
    folded += "}";
    // Adding a row takes its serial keys' counters (USAGE); the trigger
    // that keeps an auto-number key's counter past a key given moves it
    // (UPDATE).
    const std::string sql =
        "WITH t AS (SELECT t.name, t.ord, c.oid FROM unnest($1::text[], $2::text[]) WITH "
        "ORDINALITY AS t(name, folded, ord) JOIN pg_class c ON c.relname = t.folded AND "
        "c.relnamespace = to_regnamespace($3::text)), lacking AS (SELECT t.name, t.ord, "
        "p.ord AS what_ord, p.what FROM t CROSS JOIN unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', "
        "'DELETE']) WITH ORDINALITY AS p(what, ord) WHERE NOT has_table_privilege(t.oid, p.what) "
        "UNION ALL SELECT t.name, t.ord, 5, CASE WHEN s.rowid THEN 'USAGE' ELSE 'USAGE and "
        "UPDATE' END || ' of ' || s.seq FROM t JOIN pg_attribute a ON a.attrelid = t.oid AND "
        "a.attnum > 0 AND NOT a.attisdropped CROSS JOIN LATERAL (SELECT CASE WHEN "
        "has_schema_privilege($3::text, 'USAGE') THEN "
        "pg_get_serial_sequence(t.oid::regclass::text, a.attname) END AS seq, a.attname = '" +
        std::string(kRowidColumn) +
        "' AS rowid) s WHERE s.seq IS NOT NULL AND NOT (has_sequence_privilege(s.seq, 'USAGE') "
        "AND (s.rowid OR has_sequence_privilege(s.seq, 'UPDATE')))) SELECT 'schema ' || $3::text "
        "|| ': USAGE', 0 WHERE NOT has_schema_privilege($3::text, 'USAGE') UNION ALL SELECT name "
        "|| ': ' || string_agg(what, ', ' ORDER BY what_ord, "
        "what), min(ord) FROM lacking GROUP BY name ORDER BY 2";
    Result r = Run(sql.c_str(), {names, folded, schema_}, source, "the rights of the role");
    std::vector<std::string> lacking;
    for (int i = 0; i < PQntuples(r.get()); ++i) lacking.push_back(PQgetvalue(r.get(), i, 0));
    return lacking;
  }

  // The stored queries' names differ in more than their case, as the
  // file's key on them says.
  void CreateSchema(const std::string& schema, const char* source) override {
    Run(("CREATE SCHEMA " + Quoted(schema)).c_str(), {}, source);
    UseSchema(schema, source);
    Run(PostgresDialect(QueryDefsDdl()).c_str(), {}, source);
    const std::string table = FoldName(kQueryDefsTable);
    Run(("CREATE UNIQUE INDEX " + Quoted(table + ".name_nocase") + " ON " + Quoted(table) +
         " (lower(name))")
            .c_str(),
        {}, source);
  }

  // VACUUM refuses a transaction; its wait for a table's lock is the one
  // asked for, then the connection's own again.
  void CompactTables(const std::vector<std::string>& tables,
                     std::optional<std::chrono::milliseconds> wait_asked,
                     const char* source) override {
    if (InTransaction())
      throw DbFailure(*conn_, err::kDbGeneric, "Cannot compact inside a transaction", source, "");
    const std::chrono::milliseconds wait = wait_asked.value_or(lock_wait_);
    Run(("SET lock_timeout = " + std::to_string(wait.count())).c_str(), {}, source);
    const std::chrono::milliseconds kept_wait = lock_wait_;
    lock_wait_ = wait;  // what a failure tells
    try {
      for (const std::string& table : tables) {
        const std::string sql = "VACUUM (ANALYZE) " + Quoted(FoldName(table));
        Run(sql.c_str(), {}, source);
      }
    } catch (...) {
      lock_wait_ = kept_wait;
      Tidy("SET lock_timeout = " + std::to_string(kept_wait.count()));
      throw;
    }
    lock_wait_ = kept_wait;
    Run(("SET lock_timeout = " + std::to_string(kept_wait.count())).c_str(), {}, source);
  }

  void SetStorage(const std::string& table, const std::string& parameters,
                  const char* source) override {
    Run(("ALTER TABLE " + Quoted(FoldName(table)) + " SET (" + parameters + ")").c_str(), {},
        source);
  }

  // The sequence under the column, in the schema in use.
  Value LastAutonumber(const std::string& table, const std::string& column,
                       const char* source) override {
    Result r =
        Run("SELECT pg_sequence_last_value(pg_get_serial_sequence(quote_ident(current_schema()) || "
            "'.' || $1, $2))",
            {Quoted(FoldName(table)), FoldName(column)}, source);
    if (PQntuples(r.get()) == 0 || PQgetisnull(r.get(), 0, 0)) return Value();
    return Value(static_cast<int64_t>(std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10)));
  }

  ServerEngine* AsServer() override { return this; }

  void UseSchema(const std::string& schema, const char* source) override {
    Run(("SET search_path = " + Quoted(schema)).c_str(), {}, source);
    schema_ = schema;
    Result r = Run("SELECT 1 FROM pg_namespace WHERE nspname = $1", {schema}, source);
    if (PQntuples(r.get()) != 1)
      throw Failure(err::kDbCannotOpen, source,
                    "The database has no schema '" + schema + "' (" + conn_->path + ")");
    const std::string uri = conn_->path.substr(0, conn_->path.find(" (schema "));
    conn_->path = uri + " (schema " + schema + ")";
  }

  std::string Quoted(const std::string& name) const {
    char* quoted = PQescapeIdentifier(pg_, name.c_str(), name.size());
    std::string out = quoted != nullptr ? quoted : "\"\"";
    PQfreemem(quoted);
    return out;
  }

  // Table and column of a result column, by the server's identifiers. A
  // table's columns are asked for together, the first time one is needed.
  const std::pair<std::string, std::string>& Origin(Oid table, int column) {
    static const std::pair<std::string, std::string> kNone;
    if (table == InvalidOid || column <= 0) return kNone;
    auto key = std::make_pair(table, column);
    auto it = origins_.find(key);
    if (it != origins_.end()) return it->second;
    Result r =
        Run("SELECT a.attnum, c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = "
            "a.attrelid WHERE a.attrelid = $1 AND a.attnum > 0",
            {std::to_string(table)}, kRecordsetSource);
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      origins_[{table, std::atoi(PQgetvalue(r.get(), i, 0))}] = {PQgetvalue(r.get(), i, 1),
                                                                 PQgetvalue(r.get(), i, 2)};
    }
    it = origins_.find(key);
    return it == origins_.end() ? kNone : it->second;
  }

  std::chrono::milliseconds lock_wait_ = kBusyTimeout;

 private:
  static bool Failed(const PGresult* r) {
    const ExecStatusType status = PQresultStatus(r);
    return status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY;
  }

  // Every exchange begins here: a connection given up tells why, as a
  // connection the server ended does.
  void RequireConnection(const char* source, const std::string& shown) const {
    if (pg_ != nullptr) return;
    throw DbFailure(*conn_, err::kDbGeneric,
                    given_up_.empty()
                        ? "The connection to the database server is closed"
                        : "The connection to the database server was lost: " + given_up_,
                    source, shown);
  }

  // One request's answer in a pipeline: its first result, the others it
  // gave cleared, read up to the end that closes it.
  Result ReadAnswer(ServerWait& wait, const char* source, const std::string& shown) {
    Result first;
    for (PGresult* r = nullptr;;) {
      if (!NextResultWithin(pg_, wait, &r)) GiveUp(wait, source, shown);
      if (r == nullptr) return first;
      if (first) {
        PQclear(r);
      } else {
        first.reset(r);
      }
    }
  }

  // Reads the results of what was sent in pipeline mode and synced, the
  // first result of each request into `results`, then the pipeline's end.
  template <size_t N>
  void ReadPipeline(Result (&results)[N], const char* source, const std::string& shown) {
    ServerWait wait = Waiting(answer_wait_);
    if (!FlushWithin(pg_, wait)) GiveUp(wait, source, shown);
    for (Result& result : results) result = ReadAnswer(wait, source, shown);
    // The end of the pipeline.
    PGresult* r = nullptr;
    if (!NextResultWithin(pg_, wait, &r)) GiveUp(wait, source, shown);
    PQclear(r);
    answered_at_ = ServerWait::Clock::now();
  }

  // A wait of `limit` for this connection's server that looks after the
  // thread's other connections meanwhile.
  ServerWait Waiting(std::chrono::milliseconds limit) {
    ServerWait wait(limit);
    wait.WhileWaiting(
        [this](ServerWait::Clock::time_point deadline) {
          std::vector<PgEngine*> others;
          {
            std::lock_guard<std::mutex> lock(engines_mutex);
            for (PgEngine* e : engines) {
              if (e != this && e->thread_ == std::this_thread::get_id()) others.push_back(e);
            }
          }
          for (PgEngine* other : others) other->KeepFromIdleLimit(deadline);
        },
        kIdleCheckEvery);
    return wait;
  }

  // Gives up the connection whose server did not answer within `wait` (or
  // once a stop was asked): the server is asked to cancel, the connection
  // dropped, which undoes its transaction there. Its later uses fail
  // telling why.
  void Abandon(const ServerWait& wait) {
    const bool in_transaction = InTransaction();
    const int signal = wait.stop_signal();
    given_up_ = signal != 0 ? std::string(StopSignalName(signal)) +
                                  " ended the wait for the database server's answer"
                            : "the database server did not answer within " + WaitText(wait.limit());
    AbandonConnection(pg_, TidyingWait(kCancelWait, made_at_));
    NoteGivenUp();
    pg_ = nullptr;
    if (in_transaction) conn_->TransactionEnded(true);
  }

  // Abandon, and the statement fails naming the server. A stop's failure
  // is the run's stop.
  [[noreturn]] void GiveUp(const ServerWait& wait, const char* source, const std::string& shown) {
    const int signal = wait.stop_signal();
    Abandon(wait);
    std::string text = given_up_;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    throw DbFailure(*conn_, signal != 0 ? err::kUserInterrupt : err::kDbGeneric,
                    text + "; the connection was given up", source, shown);
  }

  Connection* conn_;
  PGconn* pg_;
  std::chrono::milliseconds answer_wait_;
  std::string given_up_;  // why the connection was given up; "" while it serves
  std::chrono::milliseconds idle_limit_{};
  const std::thread::id thread_ = std::this_thread::get_id();
  ServerWait::Clock::time_point answered_at_ = ServerWait::Clock::now();
  uint64_t made_at_ = GiveUpCount();
  // The schema in use: current_schema() names none the role may not use.
  std::string schema_ = "public";
  uint64_t statement_count_ = 0;
  std::vector<PutOff> put_off_;
  // Connection::transaction_ends of the transaction that holds the schema's
  // lock: that one is open while it stays.
  uint64_t schema_locked_in_ = UINT64_MAX;
  // The same for the transaction BeginRowWrite began.
  uint64_t rows_locked_in_ = UINT64_MAX;
  std::vector<std::string> let_go_;  // prepared statements to deallocate after put_off_
  int64_t total_changes_ = 0;
  int64_t last_changes_ = 0;
  std::map<std::pair<Oid, int>, std::pair<std::string, std::string>> origins_;
};

PgStatement::PgStatement(PgEngine* engine, std::string name, Result description, std::string shown,
                         const char* source, std::string trigger)
    : engine_(engine),
      name_(std::move(name)),
      description_(std::move(description)),
      shown_(std::move(shown)),
      source_(source),
      params_(PQnparams(description_.get())),
      trigger_(std::move(trigger)) {}

PgStatement::~PgStatement() { engine_->Deallocate(name_); }

void PgStatement::Bind(int index, const Value& v) {
  if (index < 1 || index > static_cast<int>(params_.size()))
    throw Failure(err::kDbGeneric, source_,
                  "Too many parameters: " + std::to_string(index) + " given in '" + shown_ + "' (" +
                      engine_->path() + ")");
  std::optional<std::string>& p = params_[index - 1];
  if (v.IsNull()) {
    p.reset();
  } else if (v.IsInteger()) {
    p = std::to_string(v.AsInteger());
  } else if (v.IsDouble()) {
    const double d = v.AsDouble();
    if (d != d) {
      p = "NaN";
    } else if (d > 1.7976931348623157e308) {
      p = "Infinity";
    } else if (d < -1.7976931348623157e308) {
      p = "-Infinity";
    } else {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", d);
      p = buf;
    }
  } else if (v.IsDateTime()) {
    p = ToIsoText(v.AsDateTime());
  } else {
    p = std::string(v.TextView());
  }
}

bool PgStatement::Step() {
  if (!result_ && !trigger_.empty()) {
    // The table and its trigger stand or fall together.
    const bool own = !engine_->InTransaction();
    if (own) engine_->Run("BEGIN", {}, source_);
    std::string trigger = std::move(trigger_);
    trigger_.clear();  // the plain statement first
    try {
      Step();
      engine_->Run(kAutonumberFunction, {}, source_, shown_.c_str());
      engine_->Run(trigger.c_str(), {}, source_, shown_.c_str());
      if (own) engine_->Run("COMMIT", {}, source_);
    } catch (...) {
      trigger_ = std::move(trigger);
      if (own) engine_->Tidy("ROLLBACK");
      throw;
    }
    trigger_ = std::move(trigger);
    return false;
  }
  if (!result_) {
    std::vector<const char*> values;
    for (const auto& p : params_) values.push_back(p ? p->c_str() : nullptr);
    result_ = engine_->Execute(name_, values, source_, shown_);
    const ExecStatusType status = PQresultStatus(result_.get());
    if (status == PGRES_EMPTY_QUERY) {
      result_.reset();
      throw Failure(err::kDbSyntax, source_, "syntax error: empty statement in '" + shown_ + "'");
    }
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      Failure f = engine_->FailureOf(result_.get(), source_, shown_);
      result_.reset();
      throw f;
    }
    const char* tuples = PQcmdTuples(result_.get());
    const char* command = PQcmdStatus(result_.get());
    if (*tuples != '\0' &&
        (std::strncmp(command, "INSERT", 6) == 0 || std::strncmp(command, "UPDATE", 6) == 0 ||
         std::strncmp(command, "DELETE", 6) == 0)) {
      engine_->CountChanges(std::atoll(tuples));
    }
    row_ = 0;
  } else {
    ++row_;
  }
  return row_ < PQntuples(result_.get());
}

bool PgStatement::InsertLater(RowidAnswer answer) {
  return trigger_.empty() && engine_->PutOffInTransaction(PgEngine::PutOff{
                                 name_, params_, shown_, source_, std::move(answer)});
}

void PgStatement::MarkRowUpdate(const std::string& table, const std::vector<std::string>& columns) {
  rows_ = RowBatch::Make(table, columns, description_.get());
}

void PgStatement::RunLocked() {
  if (!trigger_.empty() || !engine_->PutOffInTransaction(
                               PgEngine::PutOff{name_, params_, shown_, source_, nullptr, rows_})) {
    while (Step()) {
    }
  }
}

std::string PgStatement::ColumnTable(int j) {
  return engine_->Origin(PQftable(description_.get(), j), PQftablecol(description_.get(), j)).first;
}

std::string PgStatement::ColumnOrigin(int j) {
  return engine_->Origin(PQftable(description_.get(), j), PQftablecol(description_.get(), j))
      .second;
}

void PgStatement::AppendColumns(int first, int count, const Affinity* affinities,
                                std::vector<Value>* row) {
  PGresult* r = result_.get();
  for (int k = 0; k < count; ++k) {
    const int j = first + k;
    if (r == nullptr || PQgetisnull(r, row_, j)) {
      row->emplace_back();
      continue;
    }
    const char* p = PQgetvalue(r, row_, j);
    const std::string_view text(p, PQgetlength(r, row_, j));
    const Oid type = PQftype(r, j);
    switch (AffinityOfType(type)) {
      case Affinity::kInteger: {
        if (type == kBoolOid) {
          row->emplace_back(int64_t{text == "t" ? 1 : 0});
          break;
        }
        int64_t v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        row->emplace_back(v);
        break;
      }
      case Affinity::kReal: row->emplace_back(std::strtod(p, nullptr)); break;
      case Affinity::kNumeric: {
        // A whole number as a whole number, as a SQLite file's NUMERIC
        // column keeps it.
        int64_t v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec == std::errc() && end == text.data() + text.size()) {
          row->emplace_back(v);
        } else {
          row->emplace_back(std::strtod(p, nullptr));
        }
        break;
      }
      case Affinity::kDateTime: {
        // Whole seconds are what the layer keeps.
        std::string whole(text.substr(0, text.find('.')));
        DateTime t;
        if (ParseDateTime(whole, &t)) {
          row->emplace_back(t);
        } else {
          row->emplace_back(text);
        }
        break;
      }
      default: {
        DateTime t;
        if (affinities != nullptr && affinities[k] == Affinity::kDateTime &&
            ParseDateTime(std::string(text), &t)) {
          row->emplace_back(t);
        } else {
          row->emplace_back(text);
        }
        break;
      }
    }
  }
}

void NoNotices(void*, const char*) {}

// libpq quotes a URI it cannot read as it was given, or a part of it: of
// a URI that is not shown (it may hold a password), libpq's words are not
// shown either.
std::string WithUriShown(std::string message, const std::string& uri) {
  const std::string shown = ShownUri(uri);
  if (shown == kUriNotShown) return "libpq's reason is not shown, as it may quote the URI";
  for (size_t k = 0; !uri.empty() && (k = message.find(uri, k)) != std::string::npos;
       k += shown.size()) {
    message.replace(k, uri.size(), shown);
  }
  return message;
}

std::chrono::milliseconds& IdleInTransaction() {
  static std::chrono::milliseconds wait = kIdleInTransaction;
  return wait;
}

// The value libpq took for a connection option (the URI's, or the layer's
// default), "" when none.
std::string ConnectionOption(PGconn* pg, std::string_view keyword) {
  std::string value;
  if (PQconninfoOption* info = PQconninfo(pg)) {
    for (PQconninfoOption* o = info; o->keyword != nullptr; ++o) {
      if (keyword == o->keyword && o->val != nullptr) value = o->val;
    }
    PQconninfoFree(info);
  }
  return value;
}

// A setting of the session: `value` unless `client_may_set` and the
// connection asked for one itself (the URI's options, or PGOPTIONS).
struct SessionSetting {
  std::string name;
  std::string value;
  bool client_may_set;
};

// Gives the session its settings in one exchange. The statement limit in
// force: the one the connection asked for (a positive one), or the layer's.
std::chrono::milliseconds SetUpSession(PgEngine& e, PGconn* pg, const char* source) {
  std::vector<SessionSetting> settings = {
      {"lock_timeout", std::to_string(e.lock_wait_.count()), false},
      {"datestyle", "ISO, YMD", false},
      {"statement_timeout", std::to_string(std::chrono::milliseconds(kStatementTimeout).count()),
       true},
      {"idle_in_transaction_session_timeout", std::to_string(IdleInTransaction().count()), true},
      // The server's end of the link probes and gives up as this end does.
      {"tcp_user_timeout", ConnectionOption(pg, "tcp_user_timeout"), true},
  };
  if (ConnectionOption(pg, "keepalives") != "0") {
    settings.push_back({"tcp_keepalives_idle", ConnectionOption(pg, "keepalives_idle"), true});
    settings.push_back(
        {"tcp_keepalives_interval", ConnectionOption(pg, "keepalives_interval"), true});
    settings.push_back({"tcp_keepalives_count", ConnectionOption(pg, "keepalives_count"), true});
  }
  std::string rows;
  std::vector<std::string> params;
  for (const SessionSetting& setting : settings) {
    if (setting.value.empty()) continue;
    const std::string n = std::to_string(params.size() + 1);
    rows += std::string(rows.empty() ? "" : ", ") + "($" + n + ", $" +
            std::to_string(params.size() + 2) + ", $" + std::to_string(params.size() + 3) +
            "::boolean)";
    params.push_back(setting.name);
    params.push_back(setting.value);
    params.push_back(setting.client_may_set ? "true" : "false");
  }
  // pg_settings is read whole before the first set_config: each row sees
  // where its setting came from before the session's own.
  const std::string sql =
      "SELECT v.name, k.kept, CASE WHEN k.kept THEN s.setting ELSE set_config(v.name, v.value, "
      "false) END FROM (VALUES " +
      rows +
      ") AS v(name, value, client_may_set) JOIN pg_settings s ON s.name = v.name CROSS JOIN "
      "LATERAL (SELECT v.client_may_set AND s.source = 'client' AND (v.name <> "
      "'statement_timeout' OR s.setting::bigint > 0)) AS k(kept)";
  Result r = e.Run(sql.c_str(), params, source, "the session's settings");
  std::chrono::milliseconds statement_limit = kStatementTimeout;
  std::chrono::milliseconds idle_limit = IdleInTransaction();
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    if (std::strcmp(PQgetvalue(r.get(), i, 1), "t") != 0) continue;
    const std::chrono::milliseconds kept(std::atoll(PQgetvalue(r.get(), i, 2)));
    const std::string_view name = PQgetvalue(r.get(), i, 0);
    if (name == "statement_timeout") statement_limit = kept;
    if (name == "idle_in_transaction_session_timeout") idle_limit = kept;
  }
  e.SetIdleLimit(idle_limit);
  return statement_limit;
}

}  // namespace

void SetIdleInTransactionForTest(std::chrono::milliseconds wait) {
  IdleInTransaction() = wait > std::chrono::milliseconds::zero() ? wait : kIdleInTransaction;
}

int64_t ServerRoundTrips() { return round_trips.load(std::memory_order_relaxed); }

int64_t ServerStatements() { return statements.load(std::memory_order_relaxed); }

std::shared_ptr<Connection> ConnectPostgres(const std::string& uri, const std::string& schema,
                                            const char* source) {
  auto conn = std::make_shared<Connection>();
  conn->path = ShownUri(uri) + (schema.empty() ? "" : " (schema " + schema + ")");
  // Defaults first: what the URI says is read after them and counts. The
  // program's name stands unless the URI gives an application_name.
  const std::string connect_timeout = std::to_string(kConnectTimeout.count());
  const std::string keepalives_idle = std::to_string(kKeepalivesIdle.count());
  const std::string keepalives_interval = std::to_string(kKeepalivesInterval.count());
  const std::string keepalives_count = std::to_string(kKeepalivesCount);
  const std::string tcp_user_timeout =
      std::to_string(std::chrono::milliseconds(kTcpUserTimeout).count());
  const char* keys[] = {"connect_timeout",  "keepalives",
                        "keepalives_idle",  "keepalives_interval",
                        "keepalives_count", "tcp_user_timeout",
                        "client_encoding",  "fallback_application_name",
                        "dbname",           nullptr};
  const char* values[] = {connect_timeout.c_str(),
                          "1",
                          keepalives_idle.c_str(),
                          keepalives_interval.c_str(),
                          keepalives_count.c_str(),
                          tcp_user_timeout.c_str(),
                          "UTF8",
                          ServerApplicationName().c_str(),
                          uri.c_str(),
                          nullptr};
  const auto refused = [&](const std::string& why) {
    return Failure(err::kDbCannotOpen, source,
                   "Cannot connect to the database server: " + why + " (" + conn->path + ")");
  };
  ConnectAttempt attempt;
  PGconn* pg = ConnectEachHost(keys, values, kConnectTimeout, &attempt);
  if (pg == nullptr) {
    if (attempt.stop_signal != 0) {
      throw Failure(err::kUserInterrupt, source,
                    std::string(StopSignalName(attempt.stop_signal)) +
                        " ended the wait for the database server (" + conn->path + ")");
    }
    throw refused(attempt.why);
  }
  if (PQstatus(pg) != CONNECTION_OK) {
    const std::string message = (attempt.why.empty() ? "" : attempt.why + "; ") +
                                WithUriShown(OneLine(PQerrorMessage(pg)), uri) +
                                UnreadPasswordFileHint(pg);
    PQfinish(pg);
    throw refused(message);
  }
  if (const std::string why = ClearTextConnection(pg); !why.empty()) {
    PQfinish(pg);
    throw refused(why);
  }
  PQsetNoticeProcessor(pg, NoNotices, nullptr);
  // The session's set-up is waited for as the connection was.
  auto engine = std::make_unique<PgEngine>(conn.get(), pg, attempt.each);
  PgEngine& e = *engine;
  conn->engine = std::move(engine);
  e.lock_wait_ = LockWait();
  // A limit the connection itself asked for (the URI's options, or
  // PGOPTIONS) stands; the server's, a role's or none give way to the
  // layer's, as ever.
  e.SetAnswerWait(SetUpSession(e, pg, source) + kAnswerMargin);
  if (!schema.empty()) e.UseSchema(schema, source);
  conn->WrapEngine();
  return conn;
}

}  // namespace velmori::db
