#include "settings/db_maintenance.h"

#include <filesystem>
#include <system_error>

#include "core/config/config_path.h"
#include "core/config/install_names.h"
#include "core/databases/db_paths.h"
#include "core/databases/db_upkeep.h"
#include "core/databases/schema.h"
#include "platform/base/error.h"
#include "platform/db/db.h"
#include "platform/db/db_file.h"
#include "platform/db/db_place.h"
#include "platform/process/program_folder.h"
#include "settings/error_notice.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// Whether two paths name one file: the same path once made whole, or, for
// files that are there, the same file under two names (a link).
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal()) {
    return true;
  }
  return fs::equivalent(a, b, ec);
}

}  // namespace

const char* const kDataClearCaptions[kDataClearOptionCount] = {
    "全データ", "日報のみ", "月報のみ", "年報のみ", "5分報のみ", "30分報のみ"};

bool BrowseCopyTarget(std::string& target, MessageSeam& seam) {
  // In the folder of the target the box names, which a relative name has
  // beneath the program folder, as the copy takes it.
  const fs::path folder = target.empty()
                              ? ProgramFolder()
                              : fs::path(ResolveConfigPath(target, ProgramFolder())).parent_path();
  const fs::path start = folder / install::kDataDatabaseFile;
  const std::optional<std::string> chosen =
      seam.ChooseSaveFile(kBrowseCopyTitle, start.string(), "");
  if (!chosen) return false;
  target = *chosen;
  return true;
}

CopyPlan PlanDbCopy(const SettingsSession& session, const std::string& target) {
  CopyPlan plan;
  plan.data_from = session.DataDbPath;
  plan.data_to = ResolveConfigPath(target, ProgramFolder());
  // Where one database holds both, the program folder holds none.
  plan.master_from = session.MasterDbPath.SharedOr(FormMasterDbPlace("", ProgramFolder()));
  plan.master_to = (fs::path(plan.data_to).parent_path() / install::kMasterDatabaseFile).string();
  return plan;
}

bool DbCopy(const SettingsSession& session, const std::string& target, MessageSeam& seam,
            const BusyRunner& busy) {
  if (target.empty()) {
    seam.Notice(ErrorNoticeText(kCopyFailedText, Failure(err::kBadFileNameOrNumber, "DbCopy",
                                                         "Bad file name or number")),
                kNoticeTitle);
    return false;
  }
  // The copy is a file: a server's database is no place for it, and a
  // connection text, which may hold a password, is not shown.
  if (const db::Place to(target); !to.LiesInFolder()) {
    const std::string shown = to.Shown();
    seam.Notice(ErrorNoticeText(kCopyFailedText,
                                Failure(err::kBadFileNameOrNumber, "DbCopy",
                                        "Bad file name or number: the copy is a file, not " +
                                            (shown.empty() ? "a connection text" : shown))),
                kNoticeTitle);
    return false;
  }
  const CopyPlan plan = PlanDbCopy(session, target);
  for (const std::string& to : {plan.data_to, plan.master_to}) {
    for (const db::Place* in_use : {&plan.data_from, &plan.master_from, &session.MasterDbPath}) {
      if (SameFile(to, in_use->name())) {
        seam.Notice(kCopyOntoDatabaseInUseText, kNoticeTitle, MsgIcon::kExclamation);
        return false;
      }
    }
  }
  // The master copy would replace the data copy just made.
  if (SameFile(plan.data_to, plan.master_to)) {
    seam.Notice(kCopyNamedAsMasterText, kNoticeTitle, MsgIcon::kExclamation);
    return false;
  }
  std::error_code ec;
  const bool exists = fs::exists(plan.data_to, ec);
  if (!seam.AskYesNo(exists ? kAskOverwriteCopy : kAskCopy, kNoticeTitle)) return false;
  return NoticeOnFailure(seam, kCopyFailedText, [&] {
    busy([&] {
      CopyDataAndMasterToFiles(plan.data_from, plan.master_from, plan.data_to, plan.master_to);
    });
  });
}

bool CompactDataDatabase(const SettingsSession& session, MessageSeam& seam, const BusyRunner& busy,
                         std::optional<std::chrono::milliseconds> wait) {
  if (!seam.AskYesNo(kAskCompact, kNoticeTitle)) return false;
  if (!session.DataDbPath.HoldsDatabase()) {
    seam.Notice(kNoDataDatabaseText, kNoticeTitle);
    return false;
  }
  return NoticeOnFailure(seam, kCompactFailedText, [&] {
    busy([&] {
      // The compaction of a file no longer works through these; left by
      // an earlier run, they are only a stale copy of the data taking room.
      if (session.DataDbPath.CompactsAsFile()) {
        for (const char* name : kCompactWorkFiles) db::RemoveDatabaseFile(ProgramFolder() / name);
      }
      CompactDataDatabaseAt(session.DataDbPath, wait);
    });
  });
}

std::vector<std::string> TablesToClear(int option) {
  static const char* const kTables[] = {tbl::kFiveMinutes, tbl::kThirtyMinutes, tbl::kDays,
                                        tbl::kMonths, tbl::kYears};
  // The table of each single option, Option1(1) to Option1(5).
  static const char* const kOwn[] = {tbl::kDays, tbl::kMonths, tbl::kYears, tbl::kFiveMinutes,
                                     tbl::kThirtyMinutes};
  std::vector<std::string> tables;
  for (const char* table : kTables) {
    if (option == 0 ||
        (option >= 1 && option < kDataClearOptionCount && std::string(kOwn[option - 1]) == table)) {
      tables.push_back(table);
    }
  }
  return tables;
}

bool ClearData(SettingsSession& session, int option, MessageSeam& seam, const BusyRunner& busy) {
  if (!seam.AskYesNo(kAskClear, kNoticeTitle)) return false;
  if (!session.DataDbPath.HoldsDatabase()) {
    seam.Notice(kNoDataDatabaseText, kNoticeTitle);
    return false;
  }
  std::vector<std::string> missing;
  const bool cleared = NoticeOnFailure(seam, kClearFailedText, [&] {
    struct Closer {
      SettingsSession& session;
      ~Closer() { CloseSharedDatabase(session); }
    } closer{session};
    busy([&] {
      CloseSharedDatabase(session);
      session.SharedDatabase = session.DataDbPath.Open(kDataSchema);
      db::Database& data = *session.SharedDatabase;
      // All of it or none: an aggregation run waits meanwhile, and a
      // failure on the way leaves every table as it was.
      db::Transaction transaction(data);
      for (const std::string& table : TablesToClear(option)) {
        if (!data.TableExists(table)) {
          missing.push_back(table);
          continue;
        }
        data.Execute("DELETE FROM [" + table + "]");
      }
      transaction.Commit();
    });
  });
  if (!cleared) return false;
  if (!missing.empty()) {
    std::string text = kTablesMissingText;
    for (const std::string& table : missing) text += "\n" + table;
    seam.Notice(text, kNoticeTitle, MsgIcon::kExclamation);
  }
  return true;
}

}  // namespace velmori
