#include "platform/db/odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/error.h"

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

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool IsIntegerType(SQLSMALLINT type) {
  return type == SQL_BIT || type == SQL_TINYINT || type == SQL_SMALLINT || type == SQL_INTEGER ||
         type == SQL_BIGINT;
}

bool IsDecimalType(SQLSMALLINT type) {
  return type == SQL_REAL || type == SQL_FLOAT || type == SQL_DOUBLE || type == SQL_DECIMAL ||
         type == SQL_NUMERIC;
}

// A text column in pieces: drivers hand long values out chunk by chunk.
db::Value ReadText(SQLHSTMT stmt, SQLUSMALLINT column) {
  std::string text;
  char chunk[1024];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN r = SQLGetData(stmt, column, SQL_C_CHAR, chunk, sizeof chunk, &indicator);
    if (r == SQL_NO_DATA) break;
    Check(r, SQL_HANDLE_STMT, stmt, "SQLGetData");
    if (indicator == SQL_NULL_DATA) return db::Value();
    const SQLLEN room = static_cast<SQLLEN>(sizeof chunk - 1);
    const bool truncated =
        r == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room);
    if (!truncated) {
      text.append(chunk, static_cast<size_t>(indicator < room ? indicator : room));
      break;
    }
    text.append(chunk, static_cast<size_t>(room));
  }
  return db::Value(std::move(text));
}

// Cancels a statement that runs past its limit. Drivers are free to ignore
// SQL_ATTR_QUERY_TIMEOUT (the SQLite driver does for a query that computes
// without end), so the limit is also kept here: SQLCancel from another
// thread is how ODBC stops a statement that is executing.
class QueryWatch {
 public:
  QueryWatch(SQLHSTMT stmt, std::chrono::seconds limit)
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
std::unique_ptr<Connection::Handles> LogOn(std::string text, std::chrono::seconds limit) {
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
  const auto login = static_cast<uintptr_t>(limit.count());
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

}  // namespace

// A log-on cannot be cancelled: ODBC offers no way to stop a driver inside
// SQLDriverConnect (a driver waiting on a locked database waits its whole
// busy time-out, whatever SQL_ATTR_LOGIN_TIMEOUT says). So it runs on a
// thread of its own, with handles of its own from the environment on, and
// the caller waits for it at most the limit. Past that the log-on is
// abandoned: the thread is detached and nothing else ever touches its
// handles; when the driver returns at last, the thread disconnects and
// frees them itself. The driver manager keeps handles of separate
// environments apart, so later connections go ahead beside it, and a
// program that ends meanwhile ends it with the process.
Connection::Connection(std::string_view data_source_name, TimeLimits limits) : limits_(limits) {
  std::string text = ConnectionText(data_source_name);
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
        return;  // `handles` disconnects and frees on its way out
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
    pending->abandoned = true;
    lock.unlock();
    thread.detach();
    throw Failure(err::kDbGeneric, kSource,
                  "the data source did not log on within " + std::to_string(limits.login.count()) +
                      " s; the log-on was abandoned");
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

  const std::chrono::seconds limit = connection.limits_.query;
  const auto seconds = static_cast<uintptr_t>(limit.count());
  SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0);

  std::string text(query);
  QueryWatch watch(stmt, limit);
  // Each ODBC call resets the statement's diagnostics, so a failure is
  // checked before the next call; a cancelled statement fails as such,
  // whatever the driver made of the cancel.
  const auto check = [&](SQLRETURN rc, const char* call) {
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA && watch.Stop()) {
      throw Failure(
          err::kDbGeneric, kSource,
          "the query gave no row within " + std::to_string(limit.count()) + " s and was cancelled");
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

    SQLLEN indicator = 0;
    if (IsIntegerType(type)) {
      SQLBIGINT v = 0;
      Check(SQLGetData(stmt, c, SQL_C_SBIGINT, &v, 0, &indicator), SQL_HANDLE_STMT, stmt,
            "SQLGetData");
      if (indicator == SQL_NULL_DATA) return db::Value();
      return db::Value(static_cast<int64_t>(v));
    }
    if (IsDecimalType(type)) {
      SQLDOUBLE v = 0;
      Check(SQLGetData(stmt, c, SQL_C_DOUBLE, &v, 0, &indicator), SQL_HANDLE_STMT, stmt,
            "SQLGetData");
      if (indicator == SQL_NULL_DATA) return db::Value();
      return db::Value(static_cast<double>(v));
    }
    return ReadText(stmt, c);
  }
  throw Failure(err::kDbItemNotFound, kSource,
                "the result has no column \"" + std::string(name) + "\"");
}

}  // namespace velmori::odbc
