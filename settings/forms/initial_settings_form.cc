#include "settings/forms/initial_settings_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/program_folder.h"
#include "platform/qt/qt_colour.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/form_support.h"

namespace velmori {
namespace {

constexpr char kTwips[] = "単位（Twip)";

ScreenTwips ScreenSize(const QWidget* widget) {
  const QScreen* screen = widget->screen();
  if (screen == nullptr) screen = QApplication::primaryScreen();
  if (screen == nullptr) return {};
  const double per_pixel = 1440.0 / screen->logicalDotsPerInch();
  return {static_cast<int>(screen->size().width() * per_pixel + 0.5),
          static_cast<int>(screen->size().height() * per_pixel + 0.5)};
}

void SetText(QLineEdit* box, const std::string& text) {
  if (box->text() != Q(text)) box->setText(Q(text));
}

void Check(QRadioButton* on, QRadioButton* off, bool first) {
  (first ? on : off)->setChecked(true);
}

}  // namespace

InitialSettingsForm::InitialSettingsForm(SettingsSession& session, MessageSeam& seam,
                                         std::function<void()> mode_registered, QWidget* parent)
    : SettingsDialog(seam, &session, parent), mode_registered_(std::move(mode_registered)) {
  Build();
}

void InitialSettingsForm::Build() {
  MakeFixedDialog(this, "frmSimekiri", "初期設定");
  // Controls are made in the order the tab key visits them: the left
  // column, the right column, the bottom row.
  QLayout* top = BuildTopLeft();
  QWidget* periods = BuildPeriodFrame();
  QWidget* server = BuildServerPanel();
  QWidget* size = BuildSizeFrame();
  QWidget* grid_frame = BuildGridFrame();
  QLayout* bottom = BuildBottomRow();
  QLayout* buttons = BuildButtons();

  auto* left = new QVBoxLayout;
  left->addLayout(top);
  left->addWidget(periods);
  left->addWidget(server);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(size);
  right->addWidget(grid_frame);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(columns);
  outer->addLayout(bottom);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  for (QRadioButton* option : {resizable_, full_screen_, server_, client_}) {
    connect(option, &QRadioButton::toggled, this, [this] { ShowEnabled(); });
  }
}

// The menu title, password, calendar and grouping, reports that may be
// corrected, and the OPC node.
QLayout* InitialSettingsForm::BuildTopLeft() {
  auto* top = new QGridLayout;
  title_ = MakeTextBox(this, "txtTitle", "メインメニューのタイトルを登録します。");
  LimitCp932Bytes(title_, 24);
  // Japanese input stays on: the title is typed in kana and kanji.
  password_ = MakeTextBox(this, "txtPass", "半角数字８文字以内");
  password_->setEchoMode(QLineEdit::Password);
  LimitCharacters(password_, 8);
  TakeDigitsOnly(password_);
  japanese_calendar_ = MakeOption(this, "OptWareki", "和暦", "暦の表示を和暦にします。");
  western_calendar_ = MakeOption(this, "OptSeireki", "西暦", "暦の表示を西暦にします。");
  PairOptions(this, japanese_calendar_, western_calendar_);
  grouping_on_ = MakeOption(this, "optKeta1", "有", "桁区切りします。");
  grouping_off_ = MakeOption(this, "optKeta2", "無", "桁区切りしません。");
  PairOptions(this, grouping_on_, grouping_off_);
  edit_daily_ = MakeCheckBox(this, "chkNip", "日報", "日報の修正保存を可能にします。");
  edit_monthly_ = MakeCheckBox(this, "chkGep", "月報", "月報の修正保存を可能にします。");
  edit_yearly_ = MakeCheckBox(this, "chkNen", "年報", "年報の修正保存を可能にします。");
  node_ = MakeTextBox(this, "txtNode", "他ノードからデータを取る場合はノード名を入力します。");
  top->addWidget(MakeLabel(this, "ﾀｲﾄﾙ"), 0, 0);
  top->addWidget(title_, 0, 1, 1, 3);
  top->addWidget(MakeLabel(this, "ﾊﾟｽﾜｰﾄﾞ"), 1, 0);
  top->addWidget(password_, 1, 1, 1, 2);
  top->addWidget(MakeLabel(this, "暦表示"), 2, 0);
  top->addWidget(japanese_calendar_, 2, 1);
  top->addWidget(western_calendar_, 2, 2);
  top->addWidget(MakeLabel(this, "桁区切り"), 3, 0);
  top->addWidget(grouping_on_, 3, 1);
  top->addWidget(grouping_off_, 3, 2);
  top->addWidget(MakeLabel(this, "修正保存可能帳票"), 4, 0);
  top->addWidget(edit_daily_, 4, 1);
  top->addWidget(edit_monthly_, 4, 2);
  top->addWidget(edit_yearly_, 4, 3);
  top->addWidget(MakeLabel(this, "NODE:"), 5, 0);
  top->addWidget(node_, 5, 1, 1, 3);
  return top;
}

// The start of the report day, month and year.
QWidget* InitialSettingsForm::BuildPeriodFrame() {
  QGroupBox* periods = MakeFrame(this, "帳票先頭区切り");
  auto* period_grid = new QGridLayout(periods);
  daily_start_ = MakeList(periods, "cmbNippou", "日報の始まり時間を選択します。");
  monthly_start_ = MakeList(periods, "cmbGeppou", "月報の始まり日を選択します。");
  yearly_start_ = MakeList(periods, "cmbNenpou", "年報の始まり月を選択します。");
  const struct {
    const char* before;
    QComboBox* list;
    const char* after;
  } period_rows[] = {
      {"日報", daily_start_, "時"}, {"月報", monthly_start_, "日"}, {"年報", yearly_start_, "月"}};
  int row = 0;
  for (const auto& p : period_rows) {
    period_grid->addWidget(MakeLabel(periods, p.before), row, 0);
    period_grid->addWidget(p.list, row, 1);
    period_grid->addWidget(MakeLabel(periods, p.after), row, 2);
    ++row;
  }
  return periods;
}

// Server or client, and the server's master database.
QWidget* InitialSettingsForm::BuildServerPanel() {
  QFrame* server = MakePanel(this);
  auto* server_grid = new QGridLayout(server);
  server_ = MakeOption(server, "optServer", "サーバー", "サーバーとして運用します。");
  client_ = MakeOption(server, "optClient", "クライアント", "クライアントとして運用します。");
  PairOptions(this, server_, client_);
  server_db_label_ = MakeLabel(server, "Server側DB名", "lblServerDB");
  server_db_path_ = MakeTextBox(server, "txtServerDbPath", "参照DB名をフルパスで指定します。");
  server_db_path_->setMinimumWidth(280);
  QPushButton* browse =
      MakeButton(server, "cmdSansyo", "参照", "サーバー側データベースを参照します。");
  browse_ = browse;
  server_grid->addWidget(server_, 0, 0);
  server_grid->addWidget(client_, 0, 1);
  server_grid->addWidget(server_db_label_, 1, 0);
  server_grid->addWidget(server_db_path_, 1, 1);
  server_grid->addWidget(browse, 1, 2);

  connect(browse, &QPushButton::clicked, this,
          [this] { Handle([&] { BrowseServerDb(state_, seam()); }); });
  return server;
}

// The report screen's position and size.
QWidget* InitialSettingsForm::BuildSizeFrame() {
  QGroupBox* size = MakeFrame(this, "画面サイズ");
  auto* size_grid = new QGridLayout(size);
  resizable_ = MakeOption(size, "OptSize1", "する", "画面ｻｲｽﾞを変更できます。");
  full_screen_ = MakeOption(size, "OptSize2", "しない", "画面ｻｲｽﾞはフルスクリーンです。");
  PairOptions(this, resizable_, full_screen_);
  window_x_ = MakeTextBox(size, "txtX", kTwips);
  window_y_ = MakeTextBox(size, "txtY", kTwips);
  window_width_ = MakeTextBox(size, "txtWidth", kTwips);
  window_height_ = MakeTextBox(size, "txtHeight", kTwips);
  for (QLineEdit* box : {window_x_, window_y_, window_width_, window_height_}) {
    LimitCharacters(box, 8);
    TakeDigitsOnly(box);
  }
  width_label_ = MakeLabel(size, "", "lblWidth");
  height_label_ = MakeLabel(size, "", "lblHeight");
  on_top_ = MakeOption(size, "optZenMen1", "する", "帳票画面の最前面表示をします。");
  not_on_top_ = MakeOption(size, "optZenMen2", "しない", "帳票画面の最前面表示をしません。");
  PairOptions(this, on_top_, not_on_top_);
  size_grid->addWidget(MakeLabel(size, "変更"), 0, 0);
  size_grid->addWidget(resizable_, 0, 1);
  size_grid->addWidget(full_screen_, 0, 2);
  size_grid->addWidget(MakeLabel(size, "画面表示座標"), 1, 0);
  size_grid->addWidget(MakeLabel(size, "Left"), 1, 1);
  size_grid->addWidget(window_x_, 1, 2);
  size_grid->addWidget(MakeLabel(size, "Top"), 1, 3);
  size_grid->addWidget(window_y_, 1, 4);
  size_grid->addWidget(MakeLabel(size, "画面ｻｲｽﾞ"), 2, 0);
  size_grid->addWidget(MakeLabel(size, "幅"), 2, 1);
  size_grid->addWidget(window_width_, 2, 2);
  size_grid->addWidget(MakeLabel(size, "高さ"), 2, 3);
  size_grid->addWidget(window_height_, 2, 4);
  size_grid->addWidget(MakeLabel(size, "[現ｽｸﾘｰﾝｻｲｽﾞ]"), 3, 0);
  size_grid->addWidget(width_label_, 3, 2);
  size_grid->addWidget(height_label_, 3, 4);
  size_grid->addWidget(MakeLabel(size, "最前面表示"), 4, 0);
  size_grid->addWidget(on_top_, 4, 1);
  size_grid->addWidget(not_on_top_, 4, 2);
  return size;
}

// The data grid of the report screens and their background.
QWidget* InitialSettingsForm::BuildGridFrame() {
  QGroupBox* grid_frame = MakeFrame(this, "データグリッド調整／画面背景色");
  auto* grid = new QGridLayout(grid_frame);
  heading_cell_width_ =
      MakeTextBox(grid_frame, "txtLeftWidth",
                  "データグリッドの左見出し（時・日・月）1行のセル幅を指定します。");
  data_cell_width_ =
      MakeTextBox(grid_frame, "txtDataWidth", "データグリッドのデータ表示部のセル幅を指定します。");
  for (QLineEdit* box : {heading_cell_width_, data_cell_width_}) {
    LimitCharacters(box, 8);
    TakeDigitsOnly(box);
  }
  QPushButton* font = MakeButton(grid_frame, "Command1", "Font設定", "");
  const char* font_labels[] = {"FontName：", "FontBold：", "FontItalic：", "FontSize："};
  color_swatch_ = new ClickableLabel(grid_frame);
  color_swatch_->setObjectName("lblColor(0)");
  color_swatch_->setFixedSize(48, 24);
  color_swatch_->setFrameShape(QFrame::Box);
  color_swatch_->setAutoFillBackground(true);
  grid->addWidget(MakeLabel(grid_frame, "左見出ｾﾙ幅"), 0, 0);
  grid->addWidget(heading_cell_width_, 0, 1);
  grid->addWidget(MakeLabel(grid_frame, "ﾃﾞｰﾀ表示ｾﾙ幅"), 1, 0);
  grid->addWidget(data_cell_width_, 1, 1);
  grid->addWidget(
      MakeLabel(grid_frame, "[参考]　解像度1920×1024の場合　ﾌｫﾝﾄｻｲｽﾞ 14 左ｾﾙ 1000 ﾃﾞｰﾀｾﾙ　1780",
                "Label3"),
      2, 0, 1, 3);
  grid->addWidget(MakeLabel(grid_frame, "データグリッドフォント"), 3, 0);
  grid->addWidget(font, 3, 1);
  for (int i = 0; i < 4; ++i) {
    font_labels_[i] = MakeLabel(grid_frame, "", ("lblFont(" + std::to_string(i) + ")").c_str());
    grid->addWidget(MakeLabel(grid_frame, font_labels[i]), 4 + i, 0);
    grid->addWidget(font_labels_[i], 4 + i, 1, 1, 2);
  }
  grid->addWidget(MakeLabel(grid_frame, "背景色"), 8, 0);
  grid->addWidget(color_swatch_, 8, 1);

  connect(font, &QPushButton::clicked, this,
          [this] { Handle([&] { ChooseGridFont(state_, seam()); }); });
  color_swatch_->clicked = [this] { Handle([&] { ChooseBackgroundColour(state_, seam()); }); };
  return grid_frame;
}

// OPC, EXCEL, ODBC, the server's user and two options.
QLayout* InitialSettingsForm::BuildBottomRow() {
  auto* bottom = new QGridLayout;
  opc_server_ = MakeTextBox(this, "txtOPC", "OPCサーバ名を指定します。");
  excel_file_ = MakeTextBox(this, "txtExcel", "EXCELファイル名を指定します。");
  odbc_ = MakeTextBox(this, "txtODBC", "ODBC名を指定します。");
  server_user_ = MakeTextBox(this, "txtSUser", "サーバーユーザ名を指定します。");
  aggregate_to_now_ =
      MakeCheckBox(this, "chkGen", "現時点集計",
                   "ここにチェックを入れると現時点までのデータを集計し、表示します。");
  keep_five_minute_ = MakeCheckBox(this, "chk5Min", "5分データDB保存",
                                   "ここにチェックを入れると5分データをDB保存します。"
                                   "チェックが無い場合はdatファイルから参照します。");
  bottom->addWidget(MakeLabel(this, "OPCｻｰﾊﾞｰ名:"), 0, 0);
  bottom->addWidget(opc_server_, 0, 1);
  bottom->addWidget(MakeLabel(this, "EXCELﾌｧｲﾙ名:"), 0, 2);
  bottom->addWidget(excel_file_, 0, 3);
  bottom->addWidget(MakeLabel(this, "ODBC名:"), 1, 0);
  bottom->addWidget(odbc_, 1, 1);
  bottom->addWidget(MakeLabel(this, "サーバーユーザ名"), 1, 2);
  bottom->addWidget(server_user_, 1, 3);
  bottom->addWidget(aggregate_to_now_, 2, 0, 1, 2);
  bottom->addWidget(keep_five_minute_, 2, 2, 1, 2);
  return bottom;
}

QLayout* InitialSettingsForm::BuildButtons() {
  const auto [buttons, register_button, close] =
      MakeButtonRow(this, kRegisterSettingsButton, kCloseButton);

  connect(register_button, &QPushButton::clicked, this, [this] { Register(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  return buttons;
}

void InitialSettingsForm::Load() {
  LoadState([&] { LoadInitialSettings(state_, file_, ScreenSize(this)); });
}

void InitialSettingsForm::ReadControls() {
  InitialSettingsState& s = state_;
  s.keep_five_minute_data = keep_five_minute_->isChecked();
  s.aggregate_to_now = aggregate_to_now_->isChecked();
  s.title = U(title_->text());
  s.password = U(password_->text());
  s.western_calendar = western_calendar_->isChecked();
  s.digit_grouping = grouping_on_->isChecked();
  s.daily_start_hour.chosen = ChosenEntry(daily_start_);
  s.monthly_start_day.chosen = ChosenEntry(monthly_start_);
  s.yearly_start_month.chosen = ChosenEntry(yearly_start_);
  s.resize_window = resizable_->isChecked();
  s.editable_daily = edit_daily_->isChecked();
  s.editable_monthly = edit_monthly_->isChecked();
  s.editable_yearly = edit_yearly_->isChecked();
  s.window_left = U(window_x_->text());
  s.window_top = U(window_y_->text());
  s.window_height = U(window_height_->text());
  s.window_width = U(window_width_->text());
  s.node_name = U(node_->text());
  s.opc_server = U(opc_server_->text());
  s.excel_file = U(excel_file_->text());
  s.odbc_name = U(odbc_->text());
  s.heading_cell_width = U(heading_cell_width_->text());
  s.data_cell_width = U(data_cell_width_->text());
  s.always_on_top = on_top_->isChecked();
  s.client_mode = client_->isChecked();
  s.server_db_path = U(server_db_path_->text());
  s.server_user = U(server_user_->text());
  // The font labels and the swatch change only through their dialogs,
  // which work on the state itself.
}

void InitialSettingsForm::Render() {
  const InitialSettingsState& s = state_;
  keep_five_minute_->setChecked(s.keep_five_minute_data);
  aggregate_to_now_->setChecked(s.aggregate_to_now);
  SetText(title_, s.title);
  SetText(password_, s.password);
  Check(western_calendar_, japanese_calendar_, s.western_calendar);
  Check(grouping_on_, grouping_off_, s.digit_grouping);
  ShowList(daily_start_, s.daily_start_hour);
  ShowList(monthly_start_, s.monthly_start_day);
  ShowList(yearly_start_, s.yearly_start_month);
  Check(resizable_, full_screen_, s.resize_window);
  edit_daily_->setChecked(s.editable_daily);
  edit_monthly_->setChecked(s.editable_monthly);
  edit_yearly_->setChecked(s.editable_yearly);
  SetText(window_x_, s.window_left);
  SetText(window_y_, s.window_top);
  SetText(window_height_, s.window_height);
  SetText(window_width_, s.window_width);
  SetText(node_, s.node_name);
  SetText(opc_server_, s.opc_server);
  SetText(excel_file_, s.excel_file);
  SetText(odbc_, s.odbc_name);
  font_labels_[0]->setText(Q(s.font_name));
  font_labels_[1]->setText(Q(s.font_bold));
  font_labels_[2]->setText(Q(s.font_italic));
  font_labels_[3]->setText(Q(s.font_size));
  QPalette swatch = color_swatch_->palette();
  swatch.setColor(QPalette::Window, QColorOf(s.background_colour));
  color_swatch_->setPalette(swatch);
  SetText(heading_cell_width_, s.heading_cell_width);
  SetText(data_cell_width_, s.data_cell_width);
  Check(on_top_, not_on_top_, s.always_on_top);
  Check(client_, server_, s.client_mode);
  SetText(server_db_path_, s.server_db_path);
  SetText(server_user_, s.server_user);
  width_label_->setText(Q(s.screen_width));
  height_label_->setText(Q(s.screen_height));
  ShowEnabled();
}

void InitialSettingsForm::ShowEnabled() {
  const bool size = resizable_->isChecked();
  for (QWidget* box : {window_x_, window_y_, window_height_, window_width_}) box->setEnabled(size);
  const bool client = client_->isChecked();
  for (QWidget* field :
       {static_cast<QWidget*>(server_db_label_), static_cast<QWidget*>(server_db_path_), browse_}) {
    field->setEnabled(client);
  }
}

void InitialSettingsForm::Register() {
  bool registered = false;
  Handle([&] {
    registered = RegisterInitialSettings(state_, file_, seam(), session(), ProgramFolder());
  });
  if (registered && mode_registered_) mode_registered_();
}

KeyControls InitialSettingsForm::ControlsOfKeys() const {
  return {
      {&keys::kFiveMinFlg, keep_five_minute_},
      {&keys::kAggregateToNow, aggregate_to_now_},
      {&keys::kTitleName, title_},
      {&keys::kPassWordName, password_},
      {&keys::kModeYear, western_calendar_},
      {&keys::kDigitGrouping, grouping_on_},
      {&keys::kDayStartHour, daily_start_},
      {&keys::kMonthStartDay, monthly_start_},
      {&keys::kYearStartMonth, yearly_start_},
      {&keys::kSizeFlg, resizable_},
      {&keys::kDailyReportEditable, edit_daily_},
      {&keys::kMonthlyReportEditable, edit_monthly_},
      {&keys::kYearlyReportEditable, edit_yearly_},
      {&keys::kSizeX, window_x_},
      {&keys::kSizeY, window_y_},
      {&keys::kSizeHeight, window_height_},
      {&keys::kSizeWidth, window_width_},
      {&keys::kNodeName, node_},
      {&keys::kOpcServerName, opc_server_},
      {&keys::kExcelFileName, excel_file_},
      {&keys::kOdbcName, odbc_},
      {&keys::kFontName, font_labels_[0]},
      {&keys::kFontBold, font_labels_[1]},
      {&keys::kFontItalic, font_labels_[2]},
      {&keys::kFontSize, font_labels_[3]},
      {&keys::kWindowColor, color_swatch_},
      {&keys::kSizeGridLeftWidth, heading_cell_width_},
      {&keys::kSizeGridCellWidth, data_cell_width_},
      {&keys::kModeZFlg, on_top_},
      {&keys::kServerFlg, client_},
      {&keys::kDbName, server_db_path_},
      {&keys::kUserName, server_user_},
  };
}

}  // namespace velmori
