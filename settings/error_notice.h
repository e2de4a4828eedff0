#ifndef VELMORI_SETTINGS_ERROR_NOTICE_H_
#define VELMORI_SETTINGS_ERROR_NOTICE_H_

// The failure notices of 設定: a fixed text ending in "ｴﾗｰ番号 ", the error
// number in signed decimal with a blank where a plus sign would stand, ":"
// and the failure's description, in a box titled "確認" with OK.

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/notice/message_seam.h"

namespace velmori {

// The title of every box 設定 asks or tells in, and of the drive choice.
inline constexpr char kNoticeTitle[] = "確認";

// The fixed text, the failure's number and its description: "追加エラー
// ｴﾗｰ番号 " and err::kDbNoCurrentRecord (3021) "No current record." give
// "追加エラー ｴﾗｰ番号  3021:No current record.".
std::string ErrorNoticeText(std::string_view fixed_text, const Failure& failure);

// Runs `step`; a failure of any kind becomes the notice
// ErrorNoticeText(fixed_text, ...) and the answer false. A dialog must
// never end the program, whatever fails under it.
bool NoticeOnFailure(MessageSeam& seam, std::string_view fixed_text,
                     const std::function<void()>& step);

// Notices of our own for failures that the dialogs never reported before:
// a master database that cannot be opened, a list that cannot be read.
inline constexpr char kDatabaseOpenFailedText[] = "データベースを開けません ｴﾗｰ番号 ";
inline constexpr char kListReadFailedText[] = "登録リストを読み込めません ｴﾗｰ番号 ";

// What a control's handler tells of a failure nothing nearer caught.
inline constexpr char kHandlerFailedText[] = "処理中にエラーが発生しました ｴﾗｰ番号 ";

}  // namespace velmori

#endif  // VELMORI_SETTINGS_ERROR_NOTICE_H_
