#include "platform/db/odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "platform/base/error.h"
#include "platform/db/odbc_column.h"
#include "platform/text/same_name.h"

namespace velmori::odbc {
namespace {

const std::string kSource(kFailureSource);

// Diagnostic records gathered into one description; more than a few only
// repeat what the first ones said.
constexpr SQLSMALLINT kMaxDiagnostics = 4;

// The failure of an ODBC call as its handle describes it. The native
// number is the driver's own; the driver manager's complaints carry none
// (0), and those get the number the plant's logs have always shown for a
// failed ODBC call, so that a logged failure never reads as "error 0".
[[noreturn]] void ThrowDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle, const char* call) {
  int number = 0;
  std::string text;
  for (SQLSMALLINT i = 1; i <= kMaxDiagnostics; ++i) {
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN r =
        SQLGetDiagRec(handle_type, handle, i, state, &native, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(r)) break;
    if (number == 0) number = static_cast<int>(native);
    if (!text.empty()) text += "; ";
    text += reinterpret_cast<const char*>(message);
    text += " (SQLSTATE ";
    text += reinterpret_cast<const char*>(state);
    text += ")";
  }
  if (text.empty()) text = std::string(call) + " failed without a diagnostic";
  if (number == 0) number = err::kDbGeneric;
  throw Failure(number, kSource, text);
}

void Check(SQLRETURN r, SQLSMALLINT handle_type, SQLHANDLE handle, const char* call) {
  if (!SQL_SUCCEEDED(r)) ThrowDiagnostics(handle_type, handle, call);
}

// One column of the statement's current row, read through SQLGetData.
class StatementColumn final : public ColumnData {
 public:
  StatementColumn(SQLHSTMT stmt, SQLUSMALLINT column) : stmt_(stmt), column_(column) {}

  std::optional<int64_t> Integer() override {
    SQLBIGINT v = 0;
    if (!Get(SQL_C_SBIGINT, &v)) return std::nullopt;
    return static_cast<int64_t>(v);
  }

  std::optional<double> Decimal() override {
    SQLDOUBLE v = 0;
    if (!Get(SQL_C_DOUBLE, &v)) return std::nullopt;
    return static_cast<double>(v);
  }

  TextPiece NextText(std::span<char> buffer) override {
    SQLLEN indicator = 0;
    const SQLRETURN r = SQLGetData(stmt_, column_, SQL_C_CHAR, buffer.data(),
                                   static_cast<SQLLEN>(buffer.size()), &indicator);
    if (r == SQL_NO_DATA) return {};
    Check(r, SQL_HANDLE_STMT, stmt_, "SQLGetData");
    return {r == SQL_SUCCESS_WITH_INFO ? TextPiece::Result::kSuccessWithInfo
                                       : TextPiece::Result::kSuccess,
            static_cast<int64_t>(indicator)};
  }

 private:
  // A fixed-size value into `v`; false when the column is Null.
  bool Get(SQLSMALLINT c_type, SQLPOINTER v) {
    SQLLEN indicator = 0;
    Check(SQLGetData(stmt_, column_, c_type, v, 0, &indicator), SQL_HANDLE_STMT, stmt_,
          "SQLGetData");
    return indicator != SQL_NULL_DATA;
  }

  SQLHSTMT stmt_;
  SQLUSMALLINT column_;
};

// A limit as the messages give it: whole seconds as such.
std::string LimitText(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

// ODBC's time-out attributes count whole seconds, and 0 would mean none.
uintptr_t AttributeSeconds(std::chrono::milliseconds limit) {
  const auto seconds = (limit.count() + 999) / 1000;
  return static_cast<uintptr_t>(seconds < 1 ? 1 : seconds);
}

// Cancels a statement that runs past its limit. Drivers are free to ignore
// SQL_ATTR_QUERY_TIMEOUT (the SQLite driver does for a query that computes
// without end), so the limit is also kept here: SQLCancel from another
// thread is how ODBC stops a statement that is executing.
class QueryWatch {
 public:
  QueryWatch(SQLHSTMT stmt, std::chrono::milliseconds limit)
      : thread_([this, stmt, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
            expired_ = true;
            SQLCancel(stmt);
          }
        }) {}
  ~QueryWatch() { Stop(); }

  // Ends the watch; true when the statement was cancelled.
  bool Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    if (thread_.joinable()) thread_.join();
    return expired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool expired_ = false;
  std::thread thread_;
};

}  // namespace

std::string ConnectionText(std::string_view data_source_name) {
  if (data_source_name.empty() ||
      data_source_name.find_first_of(";{}=") != std::string_view::npos) {
    throw Failure(err::kInvalidProcedureCall, kSource,
                  "the data source name \"" + std::string(data_source_name) +
                      "\" is empty or holds one of ; { } = and is not used");
  }
  return "DSN=" + std::string(data_source_name) + ";";
}

struct Connection::Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;

  ~Handles() {
    if (connected) SQLDisconnect(dbc);
    if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

namespace {

// Handles of one connection of their own, connected by `text`; a Failure
// when the driver manager or the driver refuses.
std::unique_ptr<Connection::Handles> LogOn(std::string text, std::chrono::milliseconds limit) {
  auto handles = std::make_unique<Connection::Handles>();
  Connection::Handles& h = *handles;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env))) {
    h.env = SQL_NULL_HENV;
    throw Failure(err::kDbGeneric, kSource, "cannot allocate an ODBC environment");
  }
  Check(SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION,
                      reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(SQL_OV_ODBC3)), 0),
        SQL_HANDLE_ENV, h.env, "SQLSetEnvAttr");
  Check(SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc), SQL_HANDLE_ENV, h.env, "SQLAllocHandle");
  // Drivers that cannot keep a limit say so with a warning; the connection
  // goes ahead without it. Those that ignore it are held to it by the wait
  // in Connection.
  const uintptr_t login = AttributeSeconds(limit);
  SQLSetConnectAttr(h.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(login), 0);
  SQLSetConnectAttr(h.dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(login), 0);
  // No prompt: the batch programs run unattended, so a data source that
  // lacks what its driver needs fails here instead of asking.
  Check(SQLDriverConnect(h.dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                         static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                         SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, h.dbc, "SQLDriverConnect");
  h.connected = true;
  return handles;
}

// A log-on in progress on its own thread, shared by that thread and the
// caller that waits for it.
struct PendingLogOn {
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  bool abandoned = false;
  std::unique_ptr<Connection::Handles> handles;
  std::exception_ptr failure;
};

// The abandoned log-ons of the process whose driver has not returned yet.
std::atomic<int> abandoned_log_ons{0};

}  // namespace

int AbandonedLogOns() { return abandoned_log_ons.load(); }

// A log-on cannot be cancelled: ODBC offers no way to stop a driver inside
// SQLDriverConnect (a driver waiting on a locked database waits its whole
// busy time-out, whatever SQL_ATTR_LOGIN_TIMEOUT says). So it runs on a
// thread of its own, with handles of its own from the environment on, and
// the caller waits for it at most the limit. Past that the log-on is
// abandoned: the thread is detached and nothing else ever touches its
// handles; when the driver returns at last, the thread disconnects and
// frees them itself. The driver manager keeps handles of separate
// environments apart, so later connections go ahead beside it, and a
// program that ends meanwhile ends it with the process. Each abandoned
// log-on holds its thread that long, so their number is bounded.
Connection::Connection(std::string_view data_source_name, TimeLimits limits) : limits_(limits) {
  std::string text = ConnectionText(data_source_name);
  if (abandoned_log_ons.load() >= kMaxAbandonedLogOns) {
    throw Failure(err::kDbGeneric, kSource,
                  std::to_string(kMaxAbandonedLogOns) +
                      " abandoned log-ons still wait for their drivers; no further log-on is "
                      "started");
  }
  auto pending = std::make_shared<PendingLogOn>();
  std::thread thread;
  try {
    thread = std::thread([pending, text = std::move(text), limit = limits.login]() mutable {
      std::unique_ptr<Handles> handles;
      std::exception_ptr failure;
      try {
        handles = LogOn(std::move(text), limit);
      } catch (...) {
        failure = std::current_exception();
      }
      std::unique_lock<std::mutex> lock(pending->mutex);
      pending->done = true;
      if (pending->abandoned) {
        lock.unlock();
        handles.reset();  // disconnects and frees
        abandoned_log_ons.fetch_sub(1);
        return;
      }
      pending->handles = std::move(handles);
      pending->failure = failure;
      lock.unlock();
      pending->done_cv.notify_one();
    });
  } catch (const std::system_error& e) {
    throw Failure(err::kDbGeneric, kSource, std::string("cannot start the log-on: ") + e.what());
  }
  std::unique_lock<std::mutex> lock(pending->mutex);
  if (!pending->done_cv.wait_for(lock, limits.login, [&] { return pending->done; })) {
    // Counted before the thread can see it abandoned, so that its own
    // count down always comes after.
    pending->abandoned = true;
    abandoned_log_ons.fetch_add(1);
    lock.unlock();
    thread.detach();
    throw LogOnTimedOut(err::kDbGeneric, kSource,
                        "the data source did not log on within " + LimitText(limits.login) +
                            "; the log-on was abandoned");
  }
  lock.unlock();
  thread.join();
  if (pending->failure) std::rethrow_exception(pending->failure);
  handles_ = std::move(pending->handles);
}

Connection::~Connection() = default;

void Result::Release(void* statement) {
  SQLFreeStmt(statement, SQL_CLOSE);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

Result::Result(Connection& connection, std::string_view query) {
  SQLHDBC dbc = connection.handles_->dbc;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
  statement_.reset(stmt);

  const std::chrono::milliseconds limit = connection.limits_.query;
  const uintptr_t seconds = AttributeSeconds(limit);
  SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0);

  std::string text(query);
  QueryWatch watch(stmt, limit);
  // Each ODBC call resets the statement's diagnostics, so a failure is
  // checked before the next call; a cancelled statement fails as such,
  // whatever the driver made of the cancel.
  const auto check = [&](SQLRETURN rc, const char* call) {
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA && watch.Stop()) {
      throw TimedOut(err::kDbGeneric, kSource,
                     "the query gave no row within " + LimitText(limit) + " and was cancelled");
    }
    Check(rc, SQL_HANDLE_STMT, stmt, call);
  };
  const SQLRETURN r = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()),
                                    static_cast<SQLINTEGER>(text.size()));
  // SQL_NO_DATA: a searched UPDATE or DELETE that met no row; no result
  // set either way, which the column count tells below.
  if (r != SQL_NO_DATA) check(r, "SQLExecDirect");

  SQLSMALLINT columns = 0;
  check(SQLNumResultCols(stmt, &columns), "SQLNumResultCols");
  if (columns == 0) {
    throw Failure(err::kInvalidProcedureCall, kSource, "the query gave no rows to read");
  }
  const SQLRETURN fetched = SQLFetch(stmt);
  if (fetched == SQL_NO_DATA) return;
  check(fetched, "SQLFetch");
  eof_ = false;
}

Result::~Result() = default;

db::Value Result::Field(std::string_view name) {
  SQLHSTMT stmt = statement_.get();
  if (eof_) throw Failure(err::kDbNoCurrentRecord, kSource, "the query gave no row");

  SQLSMALLINT columns = 0;
  Check(SQLNumResultCols(stmt, &columns), SQL_HANDLE_STMT, stmt, "SQLNumResultCols");
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
    SQLCHAR column_name[256] = {};
    SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    Check(SQLDescribeCol(stmt, c, column_name, sizeof column_name, &name_length, &type, &size,
                         &digits, &nullable),
          SQL_HANDLE_STMT, stmt, "SQLDescribeCol");
    if (!SameName(reinterpret_cast<const char*>(column_name), name)) continue;

    StatementColumn column(stmt, c);
    return ReadColumn(type, column);
  }
  throw Failure(err::kDbItemNotFound, kSource,
                "the result has no column \"" + std::string(name) + "\"");
}

}  // namespace velmori::odbc
