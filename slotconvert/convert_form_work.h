#ifndef VELMORI_SLOTCONVERT_CONVERT_FORM_WORK_H_
#define VELMORI_SLOTCONVERT_CONVERT_FORM_WORK_H_

// What the buttons of the converter's window do, apart from the window: the
// questions and notices go through the message seam.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/notice/message_seam.h"

namespace velmori {

// 参照: lets the operator choose the database, starting at LXData.mdb of
// the installation's database folder. The chosen file's full path, or
// `current` (the path box's text) when the dialog was cancelled.
std::string BrowseDataDatabase(MessageSeam& messages, const std::string& current,
                               const std::filesystem::path& program_folder);

// Ours: a database server's data database has the new layout already.
inline constexpr char kNothingToConvert[] =
    "サーバーのデータベースは既に新しい形式です。コンバートの必要はありません。";

// データベースコンバート実行: asks, converts the database at `path` and says
// how it went. Returns whether the database was converted. A database
// server's URI is not asked about: what its data database holds is told,
// and nothing is changed.
// The work with the database (not the questions and notices) runs through
// `busy`, which the window hands in to stay painted meanwhile.
bool ConvertWithQuestion(
    MessageSeam& messages, const std::string& path,
    const std::function<void(const std::function<void()>& work)>& busy =
        [](const std::function<void()>& work) { work(); });

}  // namespace velmori

#endif  // VELMORI_SLOTCONVERT_CONVERT_FORM_WORK_H_
