#ifndef VELMORI_PLATFORM_DB_TESTING_ENGINE_WRAPPER_H_
#define VELMORI_PLATFORM_DB_TESTING_ENGINE_WRAPPER_H_

// For tests of what the layer and its callers do when the engine fails
// midway: an engine that hands every call, and every capability, to the
// engine it wraps, and fails the calls a test chose. While a WrapEngines
// lives, every database opened (by the test, or by the code under test) is
// over one:
//
//   WrapEngines wrap;
//   wrap.Fail("Commit", 2, Failure(err::kDbGeneric, "test", "the link went"));
//   ... the second commit of any database opened from now on fails ...
//
// IsOpen, Close and Rollback are counted, never failed: they run where
// nothing may throw. The statements an engine prepares are not wrapped: an
// engine runs its statements as its own kind.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/db/db_engine.h"

namespace velmori::db {

// The calls made through the wrapped engines, counted by name, and those
// to fail.
class EngineFaults {
 public:
  // The `nth` call (from 1) named `call` from now on fails with `failure`,
  // before it reaches the engine. Counted over every wrapped engine.
  void Fail(const std::string& call, int nth, Failure failure);
  // Calls named `call` made so far; every call by name.
  int Calls(const std::string& call) const;
  const std::map<std::string, int>& calls() const { return calls_; }
  // Whether a call of that name may be chosen to fail.
  static bool MayFail(const std::string& call);

  // Counts the call; throws the failure chosen for it.
  void Called(const char* call);
  // Counts a call that may not fail.
  void Counted(const char* call) { ++calls_[call]; }

 private:
  std::map<std::string, int> calls_;
  struct Chosen {
    int at = 0;  // calls_[call] that fails
    Failure failure;
  };
  std::map<std::string, std::vector<Chosen>> chosen_;
};

// Has the capabilities of the engine it wraps (AsFile, AsServer) and
// hands their calls on too.
class EngineWrapper : public Engine, public FileEngine, public ServerEngine {
 public:
  EngineWrapper(std::unique_ptr<Engine> inner, std::shared_ptr<EngineFaults> faults);

  std::unique_ptr<EngineStatement> Prepare(const std::string& sql, const std::string& shown,
                                           const char* source) override;
  bool IsOpen() const override;
  void Close() override;
  bool InTransaction() override;
  void BeginWrite(const char* source) override;
  void BeginRowWrite(const char* source) override;
  void TakeWriteLock(const char* source) override;
  void Commit(const char* source) override;
  void SendWrites(const char* source) override;
  void Rollback() noexcept override;
  void BeginSnapshot(const char* source) override;
  int64_t TotalChanges() override;
  int64_t LastChanges() override;
  std::optional<int64_t> DataVersion() override;
  std::optional<std::string> RelationType(const std::string& name) override;
  std::unordered_set<std::string> EngineFilled(const std::string& table) override;
  std::vector<std::vector<std::string>> UniqueKeys(const std::string& table) override;
  const char* RowidColumn() const override;
  const char* RowLock() const override;
  const char* NullSafeEqual() const override;
  std::string InsertTail() const override;
  std::optional<int64_t> Insert(EngineStatement& insert, Failure* clash) override;
  std::optional<std::string> LaterInsertTail(const std::vector<std::string>& key,
                                             const std::vector<std::string>& rest) override;
  std::string QueryDefsDdl() const override;
  void StoreQueryDef(const std::string& name, const std::string& sql, const std::string& parameters,
                     const char* source) override;
  Value LastAutonumber(const std::string& table, const std::string& column,
                       const char* source) override;
  FileEngine* AsFile() override;
  ServerEngine* AsServer() override;

  // FileEngine
  void SyncEveryCommit(const char* source) override;
  void DeferCheckpoints(const char* source) override;
  void Checkpoint(const char* source) override;
  std::vector<std::string> FileTableNames(const char* source) override;
  std::vector<std::string> FileColumnNames(const std::string& table, const char* source) override;
  std::vector<std::pair<std::string, std::string>> FileAutonumberKeys(const char* source) override;
  std::vector<std::pair<std::string, Value>> FileAutonumberCounters(const char* source) override;
  void SetFileAutonumber(const std::string& table, const Value& last, const char* source) override;
  sqlite3* SqliteHandle() const override;

  // ServerEngine
  std::vector<std::string> ServerContents(const char* source) override;
  std::vector<std::string> LackingRights(const std::vector<std::string>& tables,
                                         const char* source) override;
  void CreateSchema(const std::string& schema, const char* source) override;
  void UseSchema(const std::string& schema, const char* source) override;
  void CompactTables(const std::vector<std::string>& tables,
                     std::optional<std::chrono::milliseconds> wait, const char* source) override;
  void SetStorage(const std::string& table, const std::string& parameters,
                  const char* source) override;

 private:
  void Called(const char* call) const { faults_->Called(call); }

  std::unique_ptr<Engine> inner_;
  std::shared_ptr<EngineFaults> faults_;
};

// Every engine opened while this lives is wrapped, sharing one EngineFaults.
// Only one at a time.
class WrapEngines {
 public:
  WrapEngines();
  ~WrapEngines();
  WrapEngines(const WrapEngines&) = delete;
  WrapEngines& operator=(const WrapEngines&) = delete;

  void Fail(const std::string& call, int nth, Failure failure) {
    faults_->Fail(call, nth, std::move(failure));
  }
  int Calls(const std::string& call) const { return faults_->Calls(call); }
  const std::map<std::string, int>& calls() const { return faults_->calls(); }

 private:
  std::shared_ptr<EngineFaults> faults_ = std::make_shared<EngineFaults>();
};

}  // namespace velmori::db

#endif  // VELMORI_PLATFORM_DB_TESTING_ENGINE_WRAPPER_H_
