/*
 * A test-only Engine that passes each call's name to Called and then hands the call to the engine
 * it wraps. EngineFaults counts calls by name and throws the failure a test chose for a given call
 * number. WrapEngines installs, while it lives, a wrap that puts engines inside such wrappers, all
 * sharing one EngineFaults. A test therefore calls Fail before the code under test runs and may
 * read Calls afterwards. IsOpen, Close and Rollback go through Counted instead, and Fail refuses
 * them.
 */
#include "platform/db/testing/engine_wrapper.h"

#include <stdexcept>
#include <utility>

#include "platform/db/db_connection.h"

namespace velmori::db {

// They end what failed, from destructors too: a failure of theirs would end
// the test instead.
bool EngineFaults::MayFail(const std::string& call) {
  return call != "IsOpen" && call != "Close" && call != "Rollback";
}

// The call number is counted from the calls made so far. If Prepare has run three times,
// Fail("Prepare", 1, f) makes the fourth throw f. Several failures may be chosen for one call
// name.
void EngineFaults::Fail(const std::string& call, int nth, Failure failure) {
  if (!MayFail(call))
    throw std::invalid_argument(call + " cannot fail: it runs where nothing may throw");
  // The entry is stored against the absolute call number, so later Fail calls for the same name do
  // not move it.
  chosen_[call].push_back({calls_[call] + nth, std::move(failure)});
}

int EngineFaults::Calls(const std::string& call) const {
  // A name never called counts 0.
  const auto it = calls_.find(call);
  return it == calls_.end() ? 0 : it->second;
}

void EngineFaults::Called(const char* call) {
  // The count is raised before the check, so the call that fails is counted too. Counts only grow,
  // so each chosen entry can match at most once.
  const int n = ++calls_[call];
  const auto it = chosen_.find(call);
  if (it == chosen_.end()) return;
  for (const Chosen& chosen : it->second) {
    // The copy is thrown before the caller hands the call on.
    if (chosen.at == n) throw chosen.failure;
  }
}

EngineWrapper::EngineWrapper(std::unique_ptr<Engine> inner, std::shared_ptr<EngineFaults> faults)
    : inner_(std::move(inner)), faults_(std::move(faults)) {}

std::unique_ptr<EngineStatement> EngineWrapper::Prepare(const std::string& sql,
                                                        const std::string& shown,
                                                        const char* source) {
  // Each forwarding method names itself to Called first, and the inner engine sees the call only
  // after Called returns.
  Called("Prepare");
  return inner_->Prepare(sql, shown, source);
}

bool EngineWrapper::IsOpen() const {
  // IsOpen is counted but never chosen to fail.
  faults_->Counted("IsOpen");
  return inner_->IsOpen();
}

void EngineWrapper::Close() {
  faults_->Counted("Close");
  inner_->Close();
}

bool EngineWrapper::InTransaction() {
  Called("InTransaction");
  return inner_->InTransaction();
}

void EngineWrapper::BeginWrite(const char* source) {
  Called("BeginWrite");
  inner_->BeginWrite(source);
}

void EngineWrapper::BeginRowWrite(const char* source) {
  Called("BeginRowWrite");
  inner_->BeginRowWrite(source);
}

void EngineWrapper::TakeWriteLock(const char* source) {
  Called("TakeWriteLock");
  inner_->TakeWriteLock(source);
}

void EngineWrapper::Commit(const char* source) {
  Called("Commit");
  inner_->Commit(source);
}

void EngineWrapper::SendWrites(const char* source) {
  Called("SendWrites");
  inner_->SendWrites(source);
}

void EngineWrapper::Rollback() noexcept {
  // In this noexcept method only counting happens before the rollback.
  faults_->Counted("Rollback");
  inner_->Rollback();
}

void EngineWrapper::BeginSnapshot(const char* source) {
  Called("BeginSnapshot");
  inner_->BeginSnapshot(source);
}

int64_t EngineWrapper::TotalChanges() {
  Called("TotalChanges");
  return inner_->TotalChanges();
}

int64_t EngineWrapper::LastChanges() {
  Called("LastChanges");
  return inner_->LastChanges();
}

std::optional<int64_t> EngineWrapper::DataVersion() {
  Called("DataVersion");
  return inner_->DataVersion();
}

std::optional<std::string> EngineWrapper::RelationType(const std::string& name) {
  Called("RelationType");
  return inner_->RelationType(name);
}

std::unordered_set<std::string> EngineWrapper::EngineFilled(const std::string& table) {
  Called("EngineFilled");
  return inner_->EngineFilled(table);
}

std::vector<std::vector<std::string>> EngineWrapper::UniqueKeys(const std::string& table) {
  Called("UniqueKeys");
  return inner_->UniqueKeys(table);
}

// Const accessors go through Called as well, so they too can be chosen to fail.
const char* EngineWrapper::RowidColumn() const {
  Called("RowidColumn");
  return inner_->RowidColumn();
}

const char* EngineWrapper::RowLock() const {
  Called("RowLock");
  return inner_->RowLock();
}

const char* EngineWrapper::NullSafeEqual() const {
  Called("NullSafeEqual");
  return inner_->NullSafeEqual();
}

std::string EngineWrapper::InsertTail() const {
  Called("InsertTail");
  return inner_->InsertTail();
}

std::optional<int64_t> EngineWrapper::Insert(EngineStatement& insert, Failure* clash) {
  Called("Insert");
  return inner_->Insert(insert, clash);
}

std::optional<std::string> EngineWrapper::LaterInsertTail(const std::vector<std::string>& key,
                                                          const std::vector<std::string>& rest) {
  Called("LaterInsertTail");
  return inner_->LaterInsertTail(key, rest);
}

std::string EngineWrapper::QueryDefsDdl() const {
  Called("QueryDefsDdl");
  return inner_->QueryDefsDdl();
}

void EngineWrapper::StoreQueryDef(const std::string& name, const std::string& sql,
                                  const std::string& parameters, const char* source) {
  Called("StoreQueryDef");
  inner_->StoreQueryDef(name, sql, parameters, source);
}

Value EngineWrapper::LastAutonumber(const std::string& table, const std::string& column,
                                    const char* source) {
  Called("LastAutonumber");
  return inner_->LastAutonumber(table, column, source);
}

// The wrapper has a capability where the engine it wraps has it, and hands
// its calls on to the engine's own.
FileEngine* EngineWrapper::AsFile() {
  // Returning this, not the inner engine, keeps calls made through the capability in the wrapper,
  // where they are counted and can fail.
  Called("AsFile");
  return inner_->AsFile() != nullptr ? this : nullptr;
}

ServerEngine* EngineWrapper::AsServer() {
  Called("AsServer");
  return inner_->AsServer() != nullptr ? this : nullptr;
}

void EngineWrapper::SyncEveryCommit(const char* source) {
  Called("SyncEveryCommit");
  // This is reached through the pointer AsFile returned, which is this only when the inner engine
  // has AsFile too.
  inner_->AsFile()->SyncEveryCommit(source);
}

void EngineWrapper::DeferCheckpoints(const char* source) {
  Called("DeferCheckpoints");
  inner_->AsFile()->DeferCheckpoints(source);
}

void EngineWrapper::Checkpoint(const char* source) {
  Called("Checkpoint");
  inner_->AsFile()->Checkpoint(source);
}

std::vector<std::string> EngineWrapper::FileTableNames(const char* source) {
  Called("FileTableNames");
  return inner_->AsFile()->FileTableNames(source);
}

std::vector<std::string> EngineWrapper::FileColumnNames(const std::string& table,
                                                        const char* source) {
  Called("FileColumnNames");
  return inner_->AsFile()->FileColumnNames(table, source);
}

std::vector<std::pair<std::string, std::string>> EngineWrapper::FileAutonumberKeys(
    const char* source) {
  Called("FileAutonumberKeys");
  return inner_->AsFile()->FileAutonumberKeys(source);
}

std::vector<std::pair<std::string, Value>> EngineWrapper::FileAutonumberCounters(
    const char* source) {
  Called("FileAutonumberCounters");
  return inner_->AsFile()->FileAutonumberCounters(source);
}

void EngineWrapper::SetFileAutonumber(const std::string& table, const Value& last,
                                      const char* source) {
  Called("SetFileAutonumber");
  inner_->AsFile()->SetFileAutonumber(table, last, source);
}

sqlite3* EngineWrapper::SqliteHandle() const {
  Called("SqliteHandle");
  return inner_->AsFile()->SqliteHandle();
}

std::vector<std::string> EngineWrapper::ServerContents(const char* source) {
  Called("ServerContents");
  // Likewise, this is reached only when the inner engine's AsServer is non-null.
  return inner_->AsServer()->ServerContents(source);
}

std::vector<std::string> EngineWrapper::LackingRights(const std::vector<std::string>& tables,
                                                      const char* source) {
  Called("LackingRights");
  return inner_->AsServer()->LackingRights(tables, source);
}

void EngineWrapper::CreateSchema(const std::string& schema, const char* source) {
  Called("CreateSchema");
  inner_->AsServer()->CreateSchema(schema, source);
}

void EngineWrapper::UseSchema(const std::string& schema, const char* source) {
  Called("UseSchema");
  inner_->AsServer()->UseSchema(schema, source);
}

void EngineWrapper::CompactTables(const std::vector<std::string>& tables,
                                  std::optional<std::chrono::milliseconds> wait,
                                  const char* source) {
  Called("CompactTables");
  inner_->AsServer()->CompactTables(tables, wait, source);
}

void EngineWrapper::SetStorage(const std::string& table, const std::string& parameters,
                               const char* source) {
  Called("SetStorage");
  inner_->AsServer()->SetStorage(table, parameters, source);
}

WrapEngines::WrapEngines() {
  // The lambda copies the shared_ptr, so wrappers made while this lives keep the shared
  // EngineFaults after it is gone.
  SetEngineWrapForTest([faults = faults_](std::unique_ptr<Engine> engine) {
    return std::make_unique<EngineWrapper>(std::move(engine), faults);
  });
}

// Clearing the wrap stops engines made after this test from being wrapped.
WrapEngines::~WrapEngines() { SetEngineWrapForTest(nullptr); }

}  // namespace velmori::db
