#ifndef VELMORI_SETTINGS_INITIAL_SETTINGS_H_
#define VELMORI_SETTINGS_INITIAL_SETTINGS_H_

// The initial settings, frmSimekiri: the installation-wide keys (server or
// client, the business day, month and year, the 5-minute and current-point
// options, ODBC, EXCEL, OPC) and the keys kept for the programs outside the
// system (the report screens' title, password, position, size, font and
// colour). Registering server or client mode changes the databases of the
// running settings program at once.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/notice/message_seam.h"
#include "settings/config_file.h"
#include "settings/key_table.h"
#include "settings/session.h"

namespace velmori {

// What the dialog shows. An option pair is one flag, true for the option
// it is named after (western_calendar: 西暦 selected, else 和暦).
struct InitialSettingsState {
  bool keep_five_minute_data = false;
  bool aggregate_to_now = false;
  std::string title;
  // Held as the outside viewer reads it, shown only masked.
  std::string password;
  bool western_calendar = true;
  bool digit_grouping = false;
  PickList daily_start_hour{NumberEntries(1, 24)};
  PickList monthly_start_day{NumberEntries(1, 25)};
  PickList yearly_start_month{NumberEntries(1, 12)};
  bool resize_window = false;  // する: the four position and size boxes are enabled
  bool editable_daily = false;
  bool editable_monthly = false;
  bool editable_yearly = false;
  std::string window_left, window_top, window_height, window_width;
  std::string node_name;
  std::string opc_server;
  std::string excel_file;
  std::string odbc_name;
  // lblFont(0) to lblFont(3): face, bold, italic, size in points.
  std::string font_name, font_bold, font_italic, font_size;
  PlatformColour background_colour = 0;  // the swatch
  std::string heading_cell_width;
  std::string data_cell_width;
  bool always_on_top = false;
  bool client_mode = false;  // クライアント: the server path fields are enabled
  std::string server_db_path;
  std::string server_user;
  // The screen's size in twips, shown beside the size boxes.
  std::string screen_width, screen_height;
};

// The grids of the dialog the rows stand in: the top of the left column,
// the report periods, the server panel, the screen size, the data grid and
// the bottom row.
enum InitialSettingsGrid { kTopGrid, kPeriodGrid, kServerGrid, kSizeGrid, kFontGrid, kBottomGrid };

// The keys in the order registration writes them.
std::span<const KeyRow<InitialSettingsState>> InitialSettingsKeys();

// The system's button-face colour, shown when [Window] Color holds none.
inline constexpr PlatformColour kButtonFaceColour = static_cast<PlatformColour>(0x8000000F);

// Texts of the dialog.
inline constexpr char kInitialSettingsFailed[] = "設定内容に問題があります。 ｴﾗｰ番号 ";
inline constexpr char kClientNeedsServerDb[] =
    "クライアントで運用する場合はサーバー側のDBを指定して下さい。";
inline constexpr char kServerDbDialogTitle[] = "サーバーDB名";

struct ScreenTwips {
  int width = 0;
  int height = 0;
};

// Opening: every key read afresh into its control; nothing written,
// nothing asked.
void LoadInitialSettings(InitialSettingsState& state, ConfigFile& file, ScreenTwips screen);

// "登  録": the checks, the question, every key written in order, and the
// databases of the running program set to the chosen mode. True when the
// keys were written; the caller then shows the menu in the new mode.
bool RegisterInitialSettings(InitialSettingsState& state, ConfigFile& file, MessageSeam& seam,
                             SettingsSession& session, const std::filesystem::path& program_folder);

// "Font設定": the font dialog, opened on the labels; a choice sets them.
void ChooseGridFont(InitialSettingsState& state, MessageSeam& seam);
// A click on the swatch: the colour dialog, opened on its colour.
void ChooseBackgroundColour(InitialSettingsState& state, MessageSeam& seam);
// "参照": a file-save dialog for the server's master database, so that
// any full path can be chosen or typed.
void BrowseServerDb(InitialSettingsState& state, MessageSeam& seam);

// The seven number boxes take a typed character only when it is a digit
// or backspace; the copy, cut and paste shortcuts are kept out too.
bool NumberBoxTakes(char32_t typed);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_INITIAL_SETTINGS_H_
