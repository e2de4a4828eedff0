#include "slotconvert/convert_form_work.h"

#include <exception>
#include <iostream>
#include <optional>

#include "core/config/install_names.h"
#include "platform/db/db_place.h"
#include "slotconvert/convert_database.h"

namespace velmori {

std::string BrowseDataDatabase(MessageSeam& messages, const std::string& current,
                               const std::filesystem::path& program_folder) {
  const std::filesystem::path preset =
      program_folder / install::kDatabaseFolder / install::kDataDatabaseFile;
  // The database to convert exists already: an open dialog, which asks no
  // question about replacing the file chosen.
  const std::optional<std::string> chosen = messages.ChooseOpenFile(
      "データベースの指定", preset.string(), "データベース (*.mdb);;すべてのファイル (*)");
  return chosen ? *chosen : current;
}

bool ConvertWithQuestion(MessageSeam& messages, const std::string& path,
                         const std::function<void(const std::function<void()>& work)>& busy) {
  // A database every PC names alike lies on a server, whose data database
  // the programs made with both interval tables.
  if (db::Place(path).NamedAlikeOnEveryPc()) {
    try {
      busy([&] { CheckServerDataDatabase(path); });
    } catch (const std::exception& e) {
      std::cerr << "slotconvert: " << e.what() << "\n";
      messages.Notice("コンバートに失敗しました。", "確認");
      return false;
    }
    messages.Notice(kNothingToConvert, "確認");
    return false;
  }
  if (!messages.AskYesNo("データベースをコンバートします よろしいですか？", "確認")) return false;
  try {
    busy([&] { ConvertDataDatabase(path); });
  } catch (const std::exception& e) {
    // The operator sees the fixed notice; what went wrong goes where an
    // engineer looks for it.
    std::cerr << "slotconvert: " << e.what() << "\n";
    messages.Notice("コンバートに失敗しました。", "確認");
    return false;
  }
  messages.Notice("データベースコンバート完了", "確認");
  return true;
}

}  // namespace velmori
