#ifndef VELMORI_SETTINGS_DB_MAINTENANCE_H_
#define VELMORI_SETTINGS_DB_MAINTENANCE_H_

// The database maintenance reached from frmMente: the copy of the data
// database (with the master database beside it) to a chosen place, the
// compaction of the data database, and the data clear of frmDataClear.
// The aggregation programs may be writing the data database meanwhile:
// every step goes through the database engine, so none of their rows is
// lost and no file is left half written. On a database server the data
// and master database are its two schemas: the copy writes both as SQLite
// files of the installation's layout, the compaction is the server's.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/db_place.h"
#include "platform/notice/message_seam.h"
#include "settings/busy.h"
#include "settings/session.h"

namespace velmori {

inline constexpr char kBrowseCopyTitle[] = "バックアップファイル名";
inline constexpr char kAskOverwriteCopy[] = "DBが存在します。上書きしますか？";
inline constexpr char kAskCopy[] = "DBを指定のﾃﾞｨﾚｸﾄﾘにｺﾋﾟｰします。よろしいですか？";
inline constexpr char kCopyFailedText[] = "有効なパスではありません ｴﾗｰ番号 ";
// A copy that would land on a database the installation works on (one it
// copies, or the master database a client uses), and a target whose
// master copy would land on the data copy.
inline constexpr char kCopyOntoDatabaseInUseText[] =
    "コピー先が使用中のDBです。別のファイルを指定して下さい。";
inline constexpr char kCopyNamedAsMasterText[] =
    "コピー先のファイル名にVelmori.mdbは指定できません。";
inline constexpr char kAskCompact[] = "メインデータベースを最適化します。よろしいですか？";
inline constexpr char kNoDataDatabaseText[] = "データベースが存在しません";
inline constexpr char kCompactFailedText[] = "DBを最適化できませんでした ｴﾗｰ番号 ";
inline constexpr char kAskClear[] = "指定データをクリアします。よろしいですか？";
inline constexpr char kClearFailedText[] = "データをクリアできませんでした ｴﾗｰ番号 ";
// Followed by the tables, one a line.
inline constexpr char kTablesMissingText[] =
    "次のテーブルはデータベースにないため、クリアしませんでした。";

// The files the compaction once worked through, in the program folder; a
// run that was cut off may have left them.
inline constexpr const char* kCompactWorkFiles[] = {"Back.mdb", "Back2.mdb"};

// "参照": the save-file dialog on "LXData.mdb" in the folder of `target`
// (the program folder when it is empty). A chosen path replaces `target`;
// true then.
bool BrowseCopyTarget(std::string& target, MessageSeam& seam);

// Where one copy reads and writes.
struct CopyPlan {
  db::Place data_from;    // DataDbPath
  std::string data_to;    // the target, beneath the program folder when relative
  db::Place master_from;  // LX_DataBase/Velmori.mdb of this program folder; on a server its URI
  std::string master_to;  // Velmori.mdb in the target's folder
};
CopyPlan PlanDbCopy(const SettingsSession& session, const std::string& target);

// "コピー": a target that would overwrite a database in use is refused
// with a notice; otherwise the question (overwrite or copy), then
// both databases copied, each whole through the engine. A failure is the
// notice kCopyFailedText; a database already copied stays. On a server
// both schemas are written as files at once, as one moment saw them. A
// target that is a server's URI is a failure: the copy is a file. True
// when both were copied.
bool DbCopy(const SettingsSession& session, const std::string& target, MessageSeam& seam,
            const BusyRunner& busy = RunPlainly);

// "DB最適化": the question, then the data database compacted in place; work
// files of an earlier run removed first. `wait` is how long a write of
// an aggregation run is waited for (none: as long as any write waits); a
// database still held then is the notice kCompactFailedText, nothing
// changed. On a server its data tables are compacted and their statistics
// renewed there, and `wait` is how long a lock another session holds on
// one (schema work) is waited for. True when compacted.
bool CompactDataDatabase(const SettingsSession& session, MessageSeam& seam,
                         const BusyRunner& busy = RunPlainly,
                         std::optional<std::chrono::milliseconds> wait = std::nullopt);

// frmDataClear's options Option1(0) to Option1(5), in order.
inline constexpr int kDataClearOptionCount = 6;
extern const char* const kDataClearCaptions[kDataClearOptionCount];
// The tables an option empties, in the order they are emptied.
std::vector<std::string> TablesToClear(int option);

// "実行": the question, then the chosen tables emptied in one transaction
// of the data database, opened into SharedDatabase for the while. A chosen
// table the database lacks is passed over and named in a notice after.
// True when the dialog is done (cleared); false keeps it open (No, no
// database, or a failure, which changes nothing).
bool ClearData(SettingsSession& session, int option, MessageSeam& seam,
               const BusyRunner& busy = RunPlainly);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_DB_MAINTENANCE_H_
