#include "settings/initial_settings.h"

#include <optional>

#include "platform/error.h"
#include "platform/format.h"
#include "settings/error_notice.h"
#include "settings/launch.h"

namespace velmori {
namespace {

using S = InitialSettingsState;
using Row = KeyRow<S>;

// Registration writes [DB] Name "" in server mode, whatever the box holds.
std::string ServerDbName(const S& s) { return s.optClient ? s.txtServerDbPath : std::string(); }
bool ClientSelected(const S& s) { return s.optClient; }

// Rows 1 to 29, then the mode, the server's database and the user; the
// mode is read before the path, which is read in client mode only.
const Row kKeys[] = {
    {.section = "5MIN", .key = "FLG", .control = "chk5Min", .label = "5分データDB保存",
     .field = &S::chk5Min, .shown = Shown::kOnWhenOne},
    {.section = "GEN", .key = "FLG", .control = "chkGen", .label = "現時点集計",
     .field = &S::chkGen, .shown = Shown::kOnWhenOne},
    {.section = "Title", .key = "Name", .control = "txtTitle", .label = "ﾀｲﾄﾙ",
     .field = &S::txtTitle, .shown = Shown::kText},
    {.section = "PassWord", .key = "Name", .control = "txtPass", .label = "ﾊﾟｽﾜｰﾄﾞ",
     .field = &S::txtPass, .shown = Shown::kText},
    {.section = "Mode", .key = "Year", .control = "OptSeireki", .label = "暦表示",
     .field = &S::OptSeireki, .shown = Shown::kOffWhenZero},
    {.section = "Keta", .key = "Flg", .control = "optKeta1", .label = "桁区切り",
     .field = &S::optKeta1, .shown = Shown::kOnWhenOne},
    {.section = "Nippou", .key = "Hour", .control = "cmbNippou", .label = "帳票先頭区切りの日報",
     .field = &S::cmbNippou, .shown = Shown::kEntry, .fallback = "1", .choice_required = true},
    {.section = "Geppou", .key = "Day", .control = "cmbGeppou", .label = "帳票先頭区切りの月報",
     .field = &S::cmbGeppou, .shown = Shown::kEntry, .fallback = "1", .choice_required = true},
    {.section = "Nenpou", .key = "Month", .control = "cmbNenpou", .label = "帳票先頭区切りの年報",
     .field = &S::cmbNenpou, .shown = Shown::kEntry, .fallback = "1", .choice_required = true},
    {.section = "Size", .key = "Flg", .control = "OptSize1", .label = "画面サイズの変更",
     .field = &S::OptSize1, .shown = Shown::kOnWhenOne},
    {.section = "Hozon", .key = "Nippou", .control = "chkNip", .label = "修正保存可能帳票の日報",
     .field = &S::chkNip, .shown = Shown::kOnWhenOne},
    {.section = "Hozon", .key = "Geppou", .control = "chkGep", .label = "修正保存可能帳票の月報",
     .field = &S::chkGep, .shown = Shown::kOnWhenOne},
    {.section = "Hozon", .key = "Nenpou", .control = "chkNen", .label = "修正保存可能帳票の年報",
     .field = &S::chkNen, .shown = Shown::kOnWhenOne},
    {.section = "Size", .key = "X", .control = "txtX", .label = "画面表示座標のLeft",
     .field = &S::txtX, .shown = Shown::kText},
    {.section = "Size", .key = "Y", .control = "txtY", .label = "画面表示座標のTop",
     .field = &S::txtY, .shown = Shown::kText},
    {.section = "Size", .key = "Height", .control = "txtHeight", .label = "画面ｻｲｽﾞの高さ",
     .field = &S::txtHeight, .shown = Shown::kText},
    {.section = "Size", .key = "Width", .control = "txtWidth", .label = "画面ｻｲｽﾞの幅",
     .field = &S::txtWidth, .shown = Shown::kText},
    {.section = "Node", .key = "Name", .control = "txtNode", .label = "NODE",
     .field = &S::txtNode, .shown = Shown::kText},
    {.section = "OPC", .key = "ServerName", .control = "txtOPC", .label = "OPCｻｰﾊﾞｰ名",
     .field = &S::txtOPC, .shown = Shown::kTextOr, .fallback = "SV.OPCDAServer.1"},
    {.section = "EXCEL", .key = "FileName", .control = "txtExcel", .label = "EXCELﾌｧｲﾙ名",
     .field = &S::txtExcel, .shown = Shown::kTextOr, .fallback = "Format.xls"},
    {.section = "ODBC", .key = "Name", .control = "txtODBC", .label = "ODBC名",
     .field = &S::txtODBC, .shown = Shown::kTextOr, .fallback = "LXDATA"},
    {.section = "Font", .key = "Name", .control = "lblFont(0)", .label = "FontName",
     .field = &S::lblFontName, .shown = Shown::kTextOr, .fallback = "ＭＳ Ｐゴシック"},
    {.section = "Font", .key = "Bold", .control = "lblFont(1)", .label = "FontBold",
     .field = &S::lblFontBold, .shown = Shown::kTextOr, .fallback = "FALSE"},
    {.section = "Font", .key = "Italic", .control = "lblFont(2)", .label = "FontItalic",
     .field = &S::lblFontItalic, .shown = Shown::kTextOr, .fallback = "FALSE"},
    {.section = "Font", .key = "Size", .control = "lblFont(3)", .label = "FontSize",
     .field = &S::lblFontSize, .shown = Shown::kWholeNumberOr, .fallback = "12"},
    {.section = "Window", .key = "Color", .control = "lblColor(0)", .label = "背景色",
     .field = &S::lblColor, .shown = Shown::kNumberOr, .fallback = "-2147483633"},
    {.section = "Size", .key = "GridLeftWidth", .control = "txtLeftWidth", .label = "左見出ｾﾙ幅",
     .field = &S::txtLeftWidth, .shown = Shown::kWholeNumberOr, .fallback = "820",
     .written_when_empty = "1000"},
    {.section = "Size", .key = "GridCellWidth", .control = "txtDataWidth", .label = "ﾃﾞｰﾀ表示ｾﾙ幅",
     .field = &S::txtDataWidth, .shown = Shown::kWholeNumberOr, .fallback = "1500",
     .written_when_empty = "1780"},
    {.section = "Mode", .key = "ZFlg", .control = "optZenMen1", .label = "最前面表示",
     .field = &S::optZenMen1, .shown = Shown::kOnWhenOne},
    {.section = "SERVER", .key = "FLG", .control = "optClient", .label = "サーバー／クライアント",
     .field = &S::optClient, .shown = Shown::kOnWhenOne},
    {.section = "DB", .key = "NAME", .control = "txtServerDbPath", .label = "Server側DB名",
     .field = &S::txtServerDbPath, .shown = Shown::kText, .read_when = ClientSelected,
     .written = ServerDbName},
    {.section = "USER", .key = "NAME", .control = "txtSUser", .label = "サーバーユーザ名",
     .field = &S::txtSUser, .shown = Shown::kText},
};

// The position and size boxes as registration converts them, in order.
constexpr std::string S::* kSizeBoxes[] = {&S::txtX, &S::txtY, &S::txtHeight, &S::txtWidth};

// A box's text as a 32-bit whole number: type mismatch (13) for a text
// that is no number, the empty text included; overflow (6) beyond 32
// bits.
void CheckLong(const std::string& text) { ToInt32Rounded(ToDouble(text)); }

bool TruthValue(const std::string& text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  if (lower == "true") return true;
  if (lower == "false") return false;
  // A number edited in by hand: anything but 0 is true.
  try {
    return ToDouble(text) != 0;
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace

std::span<const KeyRow<InitialSettingsState>> InitialSettingsKeys() { return kKeys; }

void LoadInitialSettings(InitialSettingsState& state, ConfigFile& file, ScreenTwips screen) {
  LoadKeys(InitialSettingsKeys(), state, file);
  state.lblWidth = std::to_string(screen.width);
  state.lblHeight = std::to_string(screen.height);
}

bool RegisterInitialSettings(InitialSettingsState& state, ConfigFile& file, MessageSeam& seam,
                             SettingsSession& session,
                             const std::filesystem::path& program_folder) {
  for (std::string S::* box : kSizeBoxes) {
    const std::string& text = state.*box;
    // A disabled box left empty has no value to check: a fresh installation
    // must register without first typing a size it does not use.
    if (!SizeBoxesEnabled(state) && text.empty()) continue;
    if (!NoticeOnFailure(seam, kInitialSettingsFailed, [&] { CheckLong(text); })) return false;
  }
  if (state.optClient && state.txtServerDbPath.empty()) {
    seam.Notice(kClientNeedsServerDb, kNoticeTitle);
    return false;
  }
  if (!CheckKeys(InitialSettingsKeys(), state, seam)) return false;
  if (!seam.AskYesNo(kAskRegister, kNoticeTitle)) return false;

  return NoticeOnFailure(seam, kInitialSettingsFailed, [&] {
    WriteKeys(InitialSettingsKeys(), state, file, seam);
    // The mode takes effect at once: dialogs opened from now on work on
    // the databases of the mode just registered.
    session.SetPaths(FormSettingsPaths(ServerDbName(state), program_folder));
  });
}

void ChooseGridFont(InitialSettingsState& state, MessageSeam& seam) {
  FontChoice preset{state.lblFontName, TruthValue(state.lblFontBold),
                    TruthValue(state.lblFontItalic), 0};
  try {
    preset.size = ToDouble(state.lblFontSize);
  } catch (const Failure&) {
    // No size to open on: the dialog offers its own.
  }
  const std::optional<FontChoice> chosen = seam.ChooseFont(preset);
  if (!chosen) return;
  state.lblFontName = chosen->face;
  state.lblFontBold = chosen->bold ? "True" : "False";
  state.lblFontItalic = chosen->italic ? "True" : "False";
  state.lblFontSize = GeneralNumber(chosen->size);
}

void ChooseBackgroundColour(InitialSettingsState& state, MessageSeam& seam) {
  if (const std::optional<PlatformColour> chosen = seam.ChooseColour(state.lblColor)) {
    state.lblColor = *chosen;
  }
}

void BrowseServerDb(InitialSettingsState& state, MessageSeam& seam) {
  if (const std::optional<std::string> path =
          seam.ChooseSaveFile(kServerDbDialogTitle, "Velmori.mdb", "*.mdb")) {
    state.txtServerDbPath = *path;
  }
}

bool NumberBoxTakes(char32_t typed) { return (typed >= U'0' && typed <= U'9') || typed == U'\b'; }

}  // namespace velmori
