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

#include "platform/message_seam.h"
#include "settings/config_file.h"
#include "settings/key_table.h"
#include "settings/session.h"

namespace velmori {

// The dialog's controls. An option pair is one flag, named after the
// option it is true for (OptSeireki: 西暦 selected, else 和暦).
struct InitialSettingsState {
  bool chk5Min = false;
  bool chkGen = false;
  std::string txtTitle;
  // Held as the outside viewer reads it, shown only masked.
  std::string txtPass;
  bool OptSeireki = true;
  bool optKeta1 = false;
  PickList cmbNippou{NumberEntries(1, 24)};
  PickList cmbGeppou{NumberEntries(1, 25)};
  PickList cmbNenpou{NumberEntries(1, 12)};
  bool OptSize1 = false;  // する: the four position and size boxes are enabled
  bool chkNip = false;
  bool chkGep = false;
  bool chkNen = false;
  std::string txtX, txtY, txtHeight, txtWidth;
  std::string txtNode;
  std::string txtOPC;
  std::string txtExcel;
  std::string txtODBC;
  // lblFont(0) to lblFont(3): face, bold, italic, size in points.
  std::string lblFontName, lblFontBold, lblFontItalic, lblFontSize;
  PlatformColour lblColor = 0;  // the swatch
  std::string txtLeftWidth;
  std::string txtDataWidth;
  bool optZenMen1 = false;
  bool optClient = false;  // クライアント: the server path fields are enabled
  std::string txtServerDbPath;
  std::string txtSUser;
  // The screen's size in twips, shown beside the size boxes.
  std::string lblWidth, lblHeight;
};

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
                             SettingsSession& session,
                             const std::filesystem::path& program_folder);

// Which fields the options enable.
inline bool SizeBoxesEnabled(const InitialSettingsState& s) { return s.OptSize1; }
inline bool ServerDbFieldsEnabled(const InitialSettingsState& s) { return s.optClient; }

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
