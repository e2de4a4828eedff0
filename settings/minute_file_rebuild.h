#ifndef VELMORI_SETTINGS_MINUTE_FILE_REBUILD_H_
#define VELMORI_SETTINGS_MINUTE_FILE_REBUILD_H_

// The rebuild of today's raw data file after tags were added, deleted or
// renamed: record n belongs to the n-th collected tag in TAG order, so the
// file is laid out again in the order of the moment and every tag keeps
// the minutes of the record that bore its name (day_file_layout.h).
//
// The day's values must survive whatever happens on the way:
//   - "work.dat" beside the day files, a copy of today's file as it stood
//     before, is written whole and flushed to disk before today's file is
//     touched, and a mark that a rebuild is under way with it;
//   - today's file is rewritten in place, never deleted and made anew, so
//     a collection engine that holds it open goes on writing into the file
//     the aggregation programs read; it is flushed before the mark goes;
//   - a rewrite that fails puts the old contents back; only when even that
//     fails (or the machine stopped) is the mark left, and the next
//     rebuild then starts from "work.dat" and does not overwrite it.
// A failure before the rewrite leaves today's file untouched.

#include <exception>
#include <filesystem>
#include <functional>

#include "platform/db/db.h"
#include "platform/notice/message_seam.h"
#include "platform/text/datetime.h"

namespace velmori {

// The carry-over file and the mark of a rebuild under way, in the raw
// data folder. The mark holds the name of the day file being rebuilt.
inline constexpr char kCarryOverFile[] = "work.dat";
inline constexpr char kRebuildMarkFile[] = "work.pending";

inline constexpr char kRebuildFailedText[] = "ｴﾗｰ番号 ";
inline constexpr char kRebuildFailedTail[] = " 再設定ボタンにて1分ファイルを再度作成して下さい。";

// Rebuilds the day file of `now` beneath `program_folder` for the tags of
// `master` ("SELECT TAG,P種別,収集種別 FROM M_TAG ORDER BY TAG", collected
// tags as the aggregation programs count them). `before_each_record` runs
// before each old record is carried over. Throws the failure of the step
// that failed: an empty tag master (no current record), more tags or
// records than a day file holds, a folder or file that cannot be made,
// read or written.
void RebuildDayFile(db::Database& master, const std::filesystem::path& program_folder, DateTime now,
                    const std::function<void()>& before_each_record = {});

// The notice of a rebuild that failed: "ｴﾗｰ番号 ", the number, ":", the
// description and the request to rebuild again.
void TellRebuildFailure(MessageSeam& seam, const std::exception& failure);

// RebuildMinuteFile: the same, a failure told by TellRebuildFailure.
// Returns whether the rebuild completed.
bool RebuildMinuteFile(db::Database& master, const std::filesystem::path& program_folder,
                       DateTime now, MessageSeam& seam,
                       const std::function<void()>& before_each_record = {});

}  // namespace velmori

#endif  // VELMORI_SETTINGS_MINUTE_FILE_REBUILD_H_
