/*
 * Runs one slot program at a time as a child process, keeping its process id in child_, where -1
 * means no child is held. Start first waits for any child still held, WaitUntilEnded forgets the
 * child once it has ended, and Stop ends it within the grace time and forgets it. Because each of
 * these clears child_, the destructor waits only for a child that was never seen to end. The file
 * also reads the tag count that sets the slot limit, and lists the configuration reads with a call
 * that performs each one.
 */
#include "reaggregate/program_launcher.h"

#include <chrono>
#include <exception>
#include <string>

#include "core/config/config.h"
#include "core/config/config_keys.h"
#include "core/databases/db_paths.h"
#include "core/databases/schema_names.h"
#include "platform/db/db.h"
#include "platform/db/db_place.h"
#include "platform/process/spawn.h"
#include "reaggregate/reaggregate_mode.h"

namespace velmori {

ProgramLauncher::~ProgramLauncher() { Reap(); }

bool ProgramLauncher::Start(const std::string& command_line) {
  // A child from the previous slot that was never seen to end is waited for here, so starting the
  // next one leaves no zombie.
  Reap();
  // The slot programs catch a stop first thing: one that comes before
  // then (a cancel right after the start) is held for them, not fatal.
  child_ = StartChildProgram(command_line, StopsAtStart::kHeldUntilCaught);
  // A failed start leaves child_ at zero or below, which every other method treats as no child.
  return child_ > 0;
}

void ProgramLauncher::Reap() {
  if (child_ <= 0) return;
  WaitChildProgram(child_);
  child_ = -1;
}

bool ProgramLauncher::WaitUntilEnded(std::chrono::milliseconds limit) {
  if (child_ <= 0) return true;
  // The program reports its own failures in its error log; its status
  // tells the loop nothing more.
  if (WaitChildProgramFor(child_, limit) == kChildRunning) return false;
  child_ = -1;
  return true;
}

void ProgramLauncher::Stop() {
  if (child_ <= 0) return;
  StopChildProgram(child_, stop_grace_);
  child_ = -1;
}

std::string ProgramLauncher::ReadRunningFlag() {
  return ReadConfigValue(keys::kAggregationRunningFlag);
}

void ProgramLauncher::Sleep(std::chrono::milliseconds pause) { SleepFor(pause); }

std::chrono::milliseconds ProgramLauncher::Clock() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

SlotLoopSettings InstallationLoopSettings() {
  SlotLoopSettings settings;
  // Any failure, such as a missing master database or table, leaves the default settings; the
  // tests expect kLeastSlotLimit then, and 6000 tags to give 6000 × kSlotLimitPerTag.
  try {
    auto master = OpenMasterDatabase(db::Access::kReadOnly);
    auto count = master->OpenRecordset(std::string("SELECT COUNT(*) AS N FROM ") + tbl::kTagMaster,
                                       db::RecordsetType::kSnapshot);
    settings.slot_limit = SlotLimit(count->Field("N").AsInteger());
  } catch (const std::exception&) {
  }
  return settings;
}

std::vector<ConfigReading> ReaggregateConfigReads() {
  static constexpr KeyList<1> kRunningFlagKeys = {&keys::kAggregationRunningFlag};
  static constexpr KeyList<1> kMasterKeys = {&keys::kDbName};
  static constexpr KeyList<1> kFiveMinuteKeys = {&keys::kFiveMinFlg};
  // Each entry pairs the keys read with a call that reads them; the calls' results are dropped,
  // since only the read itself matters.
  return {{kRunningFlagKeys, [] { ProgramLauncher().ReadRunningFlag(); }},
          {kMasterKeys, [] { MasterDbPlace(); }},
          {kFiveMinuteKeys, [] { FiveMinuteModeOffered(); }}};
}

}  // namespace velmori
