#include "settings/initial_settings.h"

#include <optional>
#include <string_view>

#include "core/config/install_names.h"
#include "platform/base/error.h"
#include "platform/db/db_place.h"
#include "platform/db/db_uri.h"
#include "platform/text/format.h"
#include "settings/error_notice.h"
#include "settings/key_registration.h"
#include "settings/launch.h"

namespace velmori {
namespace {

using S = InitialSettingsState;
using Row = KeyRow<S>;
using namespace keys;

// Registration writes [DB] Name "" in server mode, whatever file the box
// names: the server works on its own LX_DataBase. A database server's URI
// stays, since the server PC works on that server too; so does a
// connection text, meant for a server, for the check to refuse.
std::string ServerDbName(const S& s) {
  const std::string& name = s.server_db_path;
  return s.client_mode || !db::Place(name).LiesInFolder() ? name : std::string();
}

constexpr char kTwips[] = "単位（Twip)";

// Rows 1 to 29, then the mode, the server's database and the user; the
// mode is read before the path, which in server mode is shown only when it
// is a URI (LoadInitialSettings). The form makes the swatch itself.
// clang-format off
const Row kKeys[] = {
    {.config = &kFiveMinFlg, .label = "5分データDB保存",
     .field = &S::keep_five_minute_data, .shown = Shown::kOnWhenOne,
     .control = {.kind = ControlKind::kCheckBox,
                 .face = {"chk5Min", "5分データDB保存",
                          "ここにチェックを入れると5分データをDB保存します。"
                          "チェックが無い場合はdatファイルから参照します。"},
                 .grid = kBottomGrid, .row = 2, .column = 2, .column_span = 2}},
    {.config = &kAggregateToNow, .label = "現時点集計",
     .field = &S::aggregate_to_now, .shown = Shown::kOnWhenOne,
     .control = {.kind = ControlKind::kCheckBox,
                 .face = {"chkGen", "現時点集計",
                          "ここにチェックを入れると現時点までのデータを集計し、表示します。"},
                 .grid = kBottomGrid, .row = 2, .column = 0, .column_span = 2}},
    {.config = &kTitleName, .label = "ﾀｲﾄﾙ",
     .field = &S::title, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox,
                 .face = {"txtTitle", "", "メインメニューのタイトルを登録します。"},
                 .grid = kTopGrid, .row = 0, .column = 1, .column_span = 3, .before = "ﾀｲﾄﾙ"}},
    {.config = &kPassWordName, .label = "ﾊﾟｽﾜｰﾄﾞ",
     .field = &S::password, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtPass", "", "半角数字８文字以内"},
                 .grid = kTopGrid, .row = 1, .column = 1, .column_span = 2, .before = "ﾊﾟｽﾜｰﾄﾞ"}},
    {.config = &kModeYear, .label = "暦表示",
     .field = &S::western_calendar, .shown = Shown::kOffWhenZero,
     .control = {.kind = ControlKind::kOptionPair,
                 .face = {"OptWareki", "和暦", "暦の表示を和暦にします。"},
                 .second = {"OptSeireki", "西暦", "暦の表示を西暦にします。"}, .second_is_on = true,
                 .grid = kTopGrid, .row = 2, .column = 1, .before = "暦表示"}},
    {.config = &kDigitGrouping, .label = "桁区切り",
     .field = &S::digit_grouping, .shown = Shown::kOnWhenOne,
     .control = {.kind = ControlKind::kOptionPair, .face = {"optKeta1", "有", "桁区切りします。"},
                 .second = {"optKeta2", "無", "桁区切りしません。"},
                 .grid = kTopGrid, .row = 3, .column = 1, .before = "桁区切り"}},
    {.config = &kDayStartHour, .label = "帳票先頭区切りの日報",
     .field = &S::daily_start_hour, .shown = Shown::kEntry, .choice_required = true,
     .control = {.kind = ControlKind::kList, .face = {"cmbNippou", "", "日報の始まり時間を選択します。"},
                 .grid = kPeriodGrid, .row = 0, .column = 1, .before = "日報", .after = "時"}},
    {.config = &kMonthStartDay, .label = "帳票先頭区切りの月報",
     .field = &S::monthly_start_day, .shown = Shown::kEntry, .choice_required = true,
     .control = {.kind = ControlKind::kList, .face = {"cmbGeppou", "", "月報の始まり日を選択します。"},
                 .grid = kPeriodGrid, .row = 1, .column = 1, .before = "月報", .after = "日"}},
    {.config = &kYearStartMonth, .label = "帳票先頭区切りの年報",
     .field = &S::yearly_start_month, .shown = Shown::kEntry, .choice_required = true,
     .control = {.kind = ControlKind::kList, .face = {"cmbNenpou", "", "年報の始まり月を選択します。"},
                 .grid = kPeriodGrid, .row = 2, .column = 1, .before = "年報", .after = "月"}},
    {.config = &kSizeFlg, .label = "画面サイズの変更",
     .field = &S::resize_window, .shown = Shown::kOnWhenOne,
     .control = {.kind = ControlKind::kOptionPair,
                 .face = {"OptSize1", "する", "画面ｻｲｽﾞを変更できます。"},
                 .second = {"OptSize2", "しない", "画面ｻｲｽﾞはフルスクリーンです。"},
                 .grid = kSizeGrid, .row = 0, .column = 1, .before = "変更"}},
    {.config = &kDailyReportEditable, .label = "修正保存可能帳票の日報",
     .field = &S::editable_daily, .shown = Shown::kOnWhenOne,
     .control = {.kind = ControlKind::kCheckBox,
                 .face = {"chkNip", "日報", "日報の修正保存を可能にします。"},
                 .grid = kTopGrid, .row = 4, .column = 1, .before = "修正保存可能帳票"}},
    {.config = &kMonthlyReportEditable, .label = "修正保存可能帳票の月報",
     .field = &S::editable_monthly, .shown = Shown::kOnWhenOne,
     .control = {.kind = ControlKind::kCheckBox,
                 .face = {"chkGep", "月報", "月報の修正保存を可能にします。"},
                 .grid = kTopGrid, .row = 4, .column = 2}},
    {.config = &kYearlyReportEditable, .label = "修正保存可能帳票の年報",
     .field = &S::editable_yearly, .shown = Shown::kOnWhenOne,
     .control = {.kind = ControlKind::kCheckBox,
                 .face = {"chkNen", "年報", "年報の修正保存を可能にします。"},
                 .grid = kTopGrid, .row = 4, .column = 3}},
    {.config = &kSizeX, .label = "画面表示座標のLeft",
     .field = &S::window_left, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtX", "", kTwips},
                 .grid = kSizeGrid, .row = 1, .column = 2, .before = "Left"}},
    {.config = &kSizeY, .label = "画面表示座標のTop",
     .field = &S::window_top, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtY", "", kTwips},
                 .grid = kSizeGrid, .row = 1, .column = 4, .before = "Top"}},
    {.config = &kSizeHeight, .label = "画面ｻｲｽﾞの高さ",
     .field = &S::window_height, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtHeight", "", kTwips},
                 .grid = kSizeGrid, .row = 2, .column = 4, .before = "高さ"}},
    {.config = &kSizeWidth, .label = "画面ｻｲｽﾞの幅",
     .field = &S::window_width, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtWidth", "", kTwips},
                 .grid = kSizeGrid, .row = 2, .column = 2, .before = "幅"}},
    {.config = &kNodeName, .label = "NODE",
     .field = &S::node_name, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox,
                 .face = {"txtNode", "", "他ノードからデータを取る場合はノード名を入力します。"},
                 .grid = kTopGrid, .row = 5, .column = 1, .column_span = 3, .before = "NODE:"}},
    {.config = &kOpcServerName, .label = "OPCｻｰﾊﾞｰ名",
     .field = &S::opc_server, .shown = Shown::kTextOr,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtOPC", "", "OPCサーバ名を指定します。"},
                 .grid = kBottomGrid, .row = 0, .column = 1, .before = "OPCｻｰﾊﾞｰ名:"}},
    {.config = &kExcelFileName, .label = "EXCELﾌｧｲﾙ名",
     .field = &S::excel_file, .shown = Shown::kTextOr,
     .control = {.kind = ControlKind::kTextBox,
                 .face = {"txtExcel", "", "EXCELファイル名を指定します。"},
                 .grid = kBottomGrid, .row = 0, .column = 3, .before = "EXCELﾌｧｲﾙ名:"}},
    {.config = &kOdbcName, .label = "ODBC名",
     .field = &S::odbc_name, .shown = Shown::kTextOr,
     .control = {.kind = ControlKind::kTextBox, .face = {"txtODBC", "", "ODBC名を指定します。"},
                 .grid = kBottomGrid, .row = 1, .column = 1, .before = "ODBC名:"}},
    {.config = &kFontName, .label = "FontName",
     .field = &S::font_name, .shown = Shown::kTextOr,
     .control = {.kind = ControlKind::kLabel, .face = {"lblFont(0)"},
                 .grid = kFontGrid, .row = 4, .column = 1, .column_span = 2,
                 .before = "FontName："}},
    {.config = &kFontBold, .label = "FontBold",
     .field = &S::font_bold, .shown = Shown::kTextOr,
     .control = {.kind = ControlKind::kLabel, .face = {"lblFont(1)"},
                 .grid = kFontGrid, .row = 5, .column = 1, .column_span = 2,
                 .before = "FontBold："}},
    {.config = &kFontItalic, .label = "FontItalic",
     .field = &S::font_italic, .shown = Shown::kTextOr,
     .control = {.kind = ControlKind::kLabel, .face = {"lblFont(2)"},
                 .grid = kFontGrid, .row = 6, .column = 1, .column_span = 2,
                 .before = "FontItalic："}},
    {.config = &kFontSize, .label = "FontSize",
     .field = &S::font_size, .shown = Shown::kWholeNumberOr,
     .control = {.kind = ControlKind::kLabel, .face = {"lblFont(3)"},
                 .grid = kFontGrid, .row = 7, .column = 1, .column_span = 2,
                 .before = "FontSize："}},
    {.config = &kWindowColor, .label = "背景色",
     .field = &S::background_colour, .shown = Shown::kNumberOr},
    {.config = &kSizeGridLeftWidth, .label = "左見出ｾﾙ幅",
     .field = &S::heading_cell_width, .shown = Shown::kWholeNumberOr,
     .written_when_empty = "1000",
     .control = {.kind = ControlKind::kTextBox,
                 .face = {"txtLeftWidth", "",
                          "データグリッドの左見出し（時・日・月）1行のセル幅を指定します。"},
                 .grid = kFontGrid, .row = 0, .column = 1, .before = "左見出ｾﾙ幅"}},
    {.config = &kSizeGridCellWidth, .label = "ﾃﾞｰﾀ表示ｾﾙ幅",
     .field = &S::data_cell_width, .shown = Shown::kWholeNumberOr,
     .written_when_empty = "1780",
     .control = {.kind = ControlKind::kTextBox,
                 .face = {"txtDataWidth", "", "データグリッドのデータ表示部のセル幅を指定します。"},
                 .grid = kFontGrid, .row = 1, .column = 1, .before = "ﾃﾞｰﾀ表示ｾﾙ幅"}},
    {.config = &kModeZFlg, .label = "最前面表示",
     .field = &S::always_on_top, .shown = Shown::kOnWhenOne,
     .control = {.kind = ControlKind::kOptionPair,
                 .face = {"optZenMen1", "する", "帳票画面の最前面表示をします。"},
                 .second = {"optZenMen2", "しない", "帳票画面の最前面表示をしません。"},
                 .grid = kSizeGrid, .row = 4, .column = 1, .before = "最前面表示"}},
    {.config = &kServerFlg, .label = "サーバー／クライアント",
     .field = &S::client_mode, .shown = Shown::kOnWhenOne,
     .control = {.kind = ControlKind::kOptionPair,
                 .face = {"optServer", "サーバー", "サーバーとして運用します。"},
                 .second = {"optClient", "クライアント", "クライアントとして運用します。"},
                 .second_is_on = true, .grid = kServerGrid, .row = 0, .column = 0}},
    {.config = &kDbName, .spelled = "NAME", .label = "Server側DB名",
     .field = &S::server_db_path, .shown = Shown::kText, .written = ServerDbName,
     .control = {.kind = ControlKind::kTextBox,
                 .face = {"txtServerDbPath", "", "参照DB名をフルパスで指定します。"},
                 .grid = kServerGrid, .row = 1, .column = 1}},
    {.config = &kUserName, .label = "サーバーユーザ名",
     .field = &S::server_user, .shown = Shown::kText,
     .control = {.kind = ControlKind::kTextBox,
                 .face = {"txtSUser", "", "サーバーユーザ名を指定します。"},
                 .grid = kBottomGrid, .row = 1, .column = 3, .before = "サーバーユーザ名"}},
};
// clang-format on

// The position and size boxes as registration converts them, in order.
constexpr std::string S::*kSizeBoxes[] = {&S::window_left, &S::window_top, &S::window_height,
                                          &S::window_width};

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
  if (!state.client_mode && !db::IsServerUri(state.server_db_path)) state.server_db_path.clear();
  state.screen_width = std::to_string(screen.width);
  state.screen_height = std::to_string(screen.height);
}

bool RegisterInitialSettings(InitialSettingsState& state, ConfigFile& file, MessageSeam& seam,
                             SettingsSession& session,
                             const std::filesystem::path& program_folder) {
  const auto checks = [&] {
    for (std::string S::*box : kSizeBoxes) {
      const std::string& text = state.*box;
      // A disabled box left empty has no value to check: a fresh
      // installation must register without first typing a size it does not
      // use.
      if (!state.resize_window && text.empty()) continue;
      if (!NoticeOnFailure(seam, kInitialSettingsFailed, [&] { CheckLong(text); })) return false;
    }
    if (state.client_mode && state.server_db_path.empty()) {
      seam.Notice(kClientNeedsServerDb, kNoticeTitle);
      return false;
    }
    // The password belongs in the password file, never in VELMORI.ini; and
    // a server elsewhere is reached as the URI says, never in clear text
    // unnoticed.
    return NoticeOnFailure(seam, kInitialSettingsFailed, [&] {
      db::RefusePasswordInName(ServerDbName(state));
      db::RefuseClearTextFallback(ServerDbName(state));
    });
  };
  // The mode takes effect at once: dialogs opened from now on work on the
  // databases of the mode just registered.
  const auto set_mode = [&] {
    session.SetPaths(FormSettingsPaths(ServerDbName(state), program_folder, state.client_mode));
  };
  return RegisterKeys<S>({.rows = InitialSettingsKeys(),
                          .checks = checks,
                          .then = set_mode,
                          .failed_text = kInitialSettingsFailed},
                         state, file, seam);
}

void ChooseGridFont(InitialSettingsState& state, MessageSeam& seam) {
  FontChoice preset{state.font_name, TruthValue(state.font_bold), TruthValue(state.font_italic), 0};
  try {
    preset.size = ToDouble(state.font_size);
  } catch (const Failure&) {
    // No size to open on: the dialog offers its own.
  }
  const std::optional<FontChoice> chosen = seam.ChooseFont(preset);
  if (!chosen) return;
  state.font_name = chosen->face;
  state.font_bold = chosen->bold ? "True" : "False";
  state.font_italic = chosen->italic ? "True" : "False";
  state.font_size = GeneralNumber(chosen->size);
}

void ChooseBackgroundColour(InitialSettingsState& state, MessageSeam& seam) {
  if (const std::optional<PlatformColour> chosen = seam.ChooseColour(state.background_colour)) {
    state.background_colour = *chosen;
  }
}

void BrowseServerDb(InitialSettingsState& state, MessageSeam& seam) {
  if (const std::optional<std::string> path =
          seam.ChooseSaveFile(kServerDbDialogTitle, install::kMasterDatabaseFile, "*.mdb")) {
    state.server_db_path = *path;
    // The file dialog takes a typed name for a file of the folder it shows:
    // a server's URI typed there comes back behind that folder.
    for (std::string_view scheme : db::kServerUriSchemes) {
      const size_t at = path->find(scheme);
      if (at != std::string::npos && (at == 0 || (*path)[at - 1] == '/')) {
        state.server_db_path = path->substr(at);
        break;
      }
    }
  }
}

bool NumberBoxTakes(char32_t typed) { return (typed >= U'0' && typed <= U'9') || typed == U'\b'; }

}  // namespace velmori
