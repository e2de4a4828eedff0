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

  for (QRadioButton* option : {OptSize1_, OptSize2_, optServer_, optClient_}) {
    connect(option, &QRadioButton::toggled, this, [this] { ShowEnabled(); });
  }
}

// The menu title, password, calendar and grouping, reports that may be
// corrected, and the OPC node.
QLayout* InitialSettingsForm::BuildTopLeft() {
  auto* top = new QGridLayout;
  txtTitle_ = MakeTextBox(this, "txtTitle", "メインメニューのタイトルを登録します。");
  LimitCp932Bytes(txtTitle_, 24);
  // Japanese input stays on: the title is typed in kana and kanji.
  txtPass_ = MakeTextBox(this, "txtPass", "半角数字８文字以内");
  txtPass_->setEchoMode(QLineEdit::Password);
  LimitCharacters(txtPass_, 8);
  TakeDigitsOnly(txtPass_);
  OptWareki_ = MakeOption(this, "OptWareki", "和暦", "暦の表示を和暦にします。");
  OptSeireki_ = MakeOption(this, "OptSeireki", "西暦", "暦の表示を西暦にします。");
  PairOptions(this, OptWareki_, OptSeireki_);
  optKeta1_ = MakeOption(this, "optKeta1", "有", "桁区切りします。");
  optKeta2_ = MakeOption(this, "optKeta2", "無", "桁区切りしません。");
  PairOptions(this, optKeta1_, optKeta2_);
  chkNip_ = MakeCheckBox(this, "chkNip", "日報", "日報の修正保存を可能にします。");
  chkGep_ = MakeCheckBox(this, "chkGep", "月報", "月報の修正保存を可能にします。");
  chkNen_ = MakeCheckBox(this, "chkNen", "年報", "年報の修正保存を可能にします。");
  txtNode_ = MakeTextBox(this, "txtNode", "他ノードからデータを取る場合はノード名を入力します。");
  top->addWidget(MakeLabel(this, "ﾀｲﾄﾙ"), 0, 0);
  top->addWidget(txtTitle_, 0, 1, 1, 3);
  top->addWidget(MakeLabel(this, "ﾊﾟｽﾜｰﾄﾞ"), 1, 0);
  top->addWidget(txtPass_, 1, 1, 1, 2);
  top->addWidget(MakeLabel(this, "暦表示"), 2, 0);
  top->addWidget(OptWareki_, 2, 1);
  top->addWidget(OptSeireki_, 2, 2);
  top->addWidget(MakeLabel(this, "桁区切り"), 3, 0);
  top->addWidget(optKeta1_, 3, 1);
  top->addWidget(optKeta2_, 3, 2);
  top->addWidget(MakeLabel(this, "修正保存可能帳票"), 4, 0);
  top->addWidget(chkNip_, 4, 1);
  top->addWidget(chkGep_, 4, 2);
  top->addWidget(chkNen_, 4, 3);
  top->addWidget(MakeLabel(this, "NODE:"), 5, 0);
  top->addWidget(txtNode_, 5, 1, 1, 3);
  return top;
}

// The start of the report day, month and year.
QWidget* InitialSettingsForm::BuildPeriodFrame() {
  QGroupBox* periods = MakeFrame(this, "帳票先頭区切り");
  auto* period_grid = new QGridLayout(periods);
  cmbNippou_ = MakeList(periods, "cmbNippou", "日報の始まり時間を選択します。");
  cmbGeppou_ = MakeList(periods, "cmbGeppou", "月報の始まり日を選択します。");
  cmbNenpou_ = MakeList(periods, "cmbNenpou", "年報の始まり月を選択します。");
  const struct {
    const char* before;
    QComboBox* list;
    const char* after;
  } period_rows[] = {
      {"日報", cmbNippou_, "時"}, {"月報", cmbGeppou_, "日"}, {"年報", cmbNenpou_, "月"}};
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
  optServer_ = MakeOption(server, "optServer", "サーバー", "サーバーとして運用します。");
  optClient_ = MakeOption(server, "optClient", "クライアント", "クライアントとして運用します。");
  PairOptions(this, optServer_, optClient_);
  lblServerDB_ = MakeLabel(server, "Server側DB名", "lblServerDB");
  txtServerDbPath_ = MakeTextBox(server, "txtServerDbPath", "参照DB名をフルパスで指定します。");
  txtServerDbPath_->setMinimumWidth(280);
  QPushButton* browse =
      MakeButton(server, "cmdSansyo", "参照", "サーバー側データベースを参照します。");
  cmdSansyo_ = browse;
  server_grid->addWidget(optServer_, 0, 0);
  server_grid->addWidget(optClient_, 0, 1);
  server_grid->addWidget(lblServerDB_, 1, 0);
  server_grid->addWidget(txtServerDbPath_, 1, 1);
  server_grid->addWidget(browse, 1, 2);

  connect(browse, &QPushButton::clicked, this,
          [this] { Handle([&] { BrowseServerDb(state_, seam()); }); });
  return server;
}

// The report screen's position and size.
QWidget* InitialSettingsForm::BuildSizeFrame() {
  QGroupBox* size = MakeFrame(this, "画面サイズ");
  auto* size_grid = new QGridLayout(size);
  OptSize1_ = MakeOption(size, "OptSize1", "する", "画面ｻｲｽﾞを変更できます。");
  OptSize2_ = MakeOption(size, "OptSize2", "しない", "画面ｻｲｽﾞはフルスクリーンです。");
  PairOptions(this, OptSize1_, OptSize2_);
  txtX_ = MakeTextBox(size, "txtX", kTwips);
  txtY_ = MakeTextBox(size, "txtY", kTwips);
  txtWidth_ = MakeTextBox(size, "txtWidth", kTwips);
  txtHeight_ = MakeTextBox(size, "txtHeight", kTwips);
  for (QLineEdit* box : {txtX_, txtY_, txtWidth_, txtHeight_}) {
    LimitCharacters(box, 8);
    TakeDigitsOnly(box);
  }
  lblWidth_ = MakeLabel(size, "", "lblWidth");
  lblHeight_ = MakeLabel(size, "", "lblHeight");
  optZenMen1_ = MakeOption(size, "optZenMen1", "する", "帳票画面の最前面表示をします。");
  optZenMen2_ = MakeOption(size, "optZenMen2", "しない", "帳票画面の最前面表示をしません。");
  PairOptions(this, optZenMen1_, optZenMen2_);
  size_grid->addWidget(MakeLabel(size, "変更"), 0, 0);
  size_grid->addWidget(OptSize1_, 0, 1);
  size_grid->addWidget(OptSize2_, 0, 2);
  size_grid->addWidget(MakeLabel(size, "画面表示座標"), 1, 0);
  size_grid->addWidget(MakeLabel(size, "Left"), 1, 1);
  size_grid->addWidget(txtX_, 1, 2);
  size_grid->addWidget(MakeLabel(size, "Top"), 1, 3);
  size_grid->addWidget(txtY_, 1, 4);
  size_grid->addWidget(MakeLabel(size, "画面ｻｲｽﾞ"), 2, 0);
  size_grid->addWidget(MakeLabel(size, "幅"), 2, 1);
  size_grid->addWidget(txtWidth_, 2, 2);
  size_grid->addWidget(MakeLabel(size, "高さ"), 2, 3);
  size_grid->addWidget(txtHeight_, 2, 4);
  size_grid->addWidget(MakeLabel(size, "[現ｽｸﾘｰﾝｻｲｽﾞ]"), 3, 0);
  size_grid->addWidget(lblWidth_, 3, 2);
  size_grid->addWidget(lblHeight_, 3, 4);
  size_grid->addWidget(MakeLabel(size, "最前面表示"), 4, 0);
  size_grid->addWidget(optZenMen1_, 4, 1);
  size_grid->addWidget(optZenMen2_, 4, 2);
  return size;
}

// The data grid of the report screens and their background.
QWidget* InitialSettingsForm::BuildGridFrame() {
  QGroupBox* grid_frame = MakeFrame(this, "データグリッド調整／画面背景色");
  auto* grid = new QGridLayout(grid_frame);
  txtLeftWidth_ = MakeTextBox(grid_frame, "txtLeftWidth",
                              "データグリッドの左見出し（時・日・月）1行のセル幅を指定します。");
  txtDataWidth_ =
      MakeTextBox(grid_frame, "txtDataWidth", "データグリッドのデータ表示部のセル幅を指定します。");
  for (QLineEdit* box : {txtLeftWidth_, txtDataWidth_}) {
    LimitCharacters(box, 8);
    TakeDigitsOnly(box);
  }
  QPushButton* font = MakeButton(grid_frame, "Command1", "Font設定", "");
  const char* font_labels[] = {"FontName：", "FontBold：", "FontItalic：", "FontSize："};
  lblColor_ = new ClickableLabel(grid_frame);
  lblColor_->setObjectName("lblColor(0)");
  lblColor_->setFixedSize(48, 24);
  lblColor_->setFrameShape(QFrame::Box);
  lblColor_->setAutoFillBackground(true);
  grid->addWidget(MakeLabel(grid_frame, "左見出ｾﾙ幅"), 0, 0);
  grid->addWidget(txtLeftWidth_, 0, 1);
  grid->addWidget(MakeLabel(grid_frame, "ﾃﾞｰﾀ表示ｾﾙ幅"), 1, 0);
  grid->addWidget(txtDataWidth_, 1, 1);
  grid->addWidget(
      MakeLabel(grid_frame, "[参考]　解像度1920×1024の場合　ﾌｫﾝﾄｻｲｽﾞ 14 左ｾﾙ 1000 ﾃﾞｰﾀｾﾙ　1780",
                "Label3"),
      2, 0, 1, 3);
  grid->addWidget(MakeLabel(grid_frame, "データグリッドフォント"), 3, 0);
  grid->addWidget(font, 3, 1);
  for (int i = 0; i < 4; ++i) {
    lblFont_[i] = MakeLabel(grid_frame, "", ("lblFont(" + std::to_string(i) + ")").c_str());
    grid->addWidget(MakeLabel(grid_frame, font_labels[i]), 4 + i, 0);
    grid->addWidget(lblFont_[i], 4 + i, 1, 1, 2);
  }
  grid->addWidget(MakeLabel(grid_frame, "背景色"), 8, 0);
  grid->addWidget(lblColor_, 8, 1);

  connect(font, &QPushButton::clicked, this,
          [this] { Handle([&] { ChooseGridFont(state_, seam()); }); });
  lblColor_->clicked = [this] { Handle([&] { ChooseBackgroundColour(state_, seam()); }); };
  return grid_frame;
}

// OPC, EXCEL, ODBC, the server's user and two options.
QLayout* InitialSettingsForm::BuildBottomRow() {
  auto* bottom = new QGridLayout;
  txtOPC_ = MakeTextBox(this, "txtOPC", "OPCサーバ名を指定します。");
  txtExcel_ = MakeTextBox(this, "txtExcel", "EXCELファイル名を指定します。");
  txtODBC_ = MakeTextBox(this, "txtODBC", "ODBC名を指定します。");
  txtSUser_ = MakeTextBox(this, "txtSUser", "サーバーユーザ名を指定します。");
  chkGen_ = MakeCheckBox(this, "chkGen", "現時点集計",
                         "ここにチェックを入れると現時点までのデータを集計し、表示します。");
  chk5Min_ = MakeCheckBox(this, "chk5Min", "5分データDB保存",
                          "ここにチェックを入れると5分データをDB保存します。"
                          "チェックが無い場合はdatファイルから参照します。");
  bottom->addWidget(MakeLabel(this, "OPCｻｰﾊﾞｰ名:"), 0, 0);
  bottom->addWidget(txtOPC_, 0, 1);
  bottom->addWidget(MakeLabel(this, "EXCELﾌｧｲﾙ名:"), 0, 2);
  bottom->addWidget(txtExcel_, 0, 3);
  bottom->addWidget(MakeLabel(this, "ODBC名:"), 1, 0);
  bottom->addWidget(txtODBC_, 1, 1);
  bottom->addWidget(MakeLabel(this, "サーバーユーザ名"), 1, 2);
  bottom->addWidget(txtSUser_, 1, 3);
  bottom->addWidget(chkGen_, 2, 0, 1, 2);
  bottom->addWidget(chk5Min_, 2, 2, 1, 2);
  return bottom;
}

QLayout* InitialSettingsForm::BuildButtons() {
  const auto [buttons, touroku, close] = MakeButtonRow(this, kRegisterSettingsButton, kCloseButton);

  connect(touroku, &QPushButton::clicked, this, [this] { Register(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  return buttons;
}

void InitialSettingsForm::Load() {
  LoadState([&] { LoadInitialSettings(state_, file_, ScreenSize(this)); });
}

void InitialSettingsForm::ReadControls() {
  InitialSettingsState& s = state_;
  s.keep_five_minute_data = chk5Min_->isChecked();
  s.aggregate_to_now = chkGen_->isChecked();
  s.title = U(txtTitle_->text());
  s.password = U(txtPass_->text());
  s.western_calendar = OptSeireki_->isChecked();
  s.digit_grouping = optKeta1_->isChecked();
  s.daily_start_hour.chosen = ChosenEntry(cmbNippou_);
  s.monthly_start_day.chosen = ChosenEntry(cmbGeppou_);
  s.yearly_start_month.chosen = ChosenEntry(cmbNenpou_);
  s.resize_window = OptSize1_->isChecked();
  s.editable_daily = chkNip_->isChecked();
  s.editable_monthly = chkGep_->isChecked();
  s.editable_yearly = chkNen_->isChecked();
  s.window_left = U(txtX_->text());
  s.window_top = U(txtY_->text());
  s.window_height = U(txtHeight_->text());
  s.window_width = U(txtWidth_->text());
  s.node_name = U(txtNode_->text());
  s.opc_server = U(txtOPC_->text());
  s.excel_file = U(txtExcel_->text());
  s.odbc_name = U(txtODBC_->text());
  s.heading_cell_width = U(txtLeftWidth_->text());
  s.data_cell_width = U(txtDataWidth_->text());
  s.always_on_top = optZenMen1_->isChecked();
  s.client_mode = optClient_->isChecked();
  s.server_db_path = U(txtServerDbPath_->text());
  s.server_user = U(txtSUser_->text());
  // The font labels and the swatch change only through their dialogs,
  // which work on the state itself.
}

void InitialSettingsForm::Render() {
  const InitialSettingsState& s = state_;
  chk5Min_->setChecked(s.keep_five_minute_data);
  chkGen_->setChecked(s.aggregate_to_now);
  SetText(txtTitle_, s.title);
  SetText(txtPass_, s.password);
  Check(OptSeireki_, OptWareki_, s.western_calendar);
  Check(optKeta1_, optKeta2_, s.digit_grouping);
  ShowList(cmbNippou_, s.daily_start_hour);
  ShowList(cmbGeppou_, s.monthly_start_day);
  ShowList(cmbNenpou_, s.yearly_start_month);
  Check(OptSize1_, OptSize2_, s.resize_window);
  chkNip_->setChecked(s.editable_daily);
  chkGep_->setChecked(s.editable_monthly);
  chkNen_->setChecked(s.editable_yearly);
  SetText(txtX_, s.window_left);
  SetText(txtY_, s.window_top);
  SetText(txtHeight_, s.window_height);
  SetText(txtWidth_, s.window_width);
  SetText(txtNode_, s.node_name);
  SetText(txtOPC_, s.opc_server);
  SetText(txtExcel_, s.excel_file);
  SetText(txtODBC_, s.odbc_name);
  lblFont_[0]->setText(Q(s.font_name));
  lblFont_[1]->setText(Q(s.font_bold));
  lblFont_[2]->setText(Q(s.font_italic));
  lblFont_[3]->setText(Q(s.font_size));
  QPalette swatch = lblColor_->palette();
  swatch.setColor(QPalette::Window, QColorOf(s.background_colour));
  lblColor_->setPalette(swatch);
  SetText(txtLeftWidth_, s.heading_cell_width);
  SetText(txtDataWidth_, s.data_cell_width);
  Check(optZenMen1_, optZenMen2_, s.always_on_top);
  Check(optClient_, optServer_, s.client_mode);
  SetText(txtServerDbPath_, s.server_db_path);
  SetText(txtSUser_, s.server_user);
  lblWidth_->setText(Q(s.screen_width));
  lblHeight_->setText(Q(s.screen_height));
  ShowEnabled();
}

void InitialSettingsForm::ShowEnabled() {
  const bool size = OptSize1_->isChecked();
  for (QWidget* box : {txtX_, txtY_, txtHeight_, txtWidth_}) box->setEnabled(size);
  const bool client = optClient_->isChecked();
  for (QWidget* field :
       {static_cast<QWidget*>(lblServerDB_), static_cast<QWidget*>(txtServerDbPath_), cmdSansyo_}) {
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
      {&keys::kFiveMinFlg, chk5Min_},
      {&keys::kGenFlg, chkGen_},
      {&keys::kTitleName, txtTitle_},
      {&keys::kPassWordName, txtPass_},
      {&keys::kModeYear, OptSeireki_},
      {&keys::kKetaFlg, optKeta1_},
      {&keys::kNippouHour, cmbNippou_},
      {&keys::kGeppouDay, cmbGeppou_},
      {&keys::kNenpouMonth, cmbNenpou_},
      {&keys::kSizeFlg, OptSize1_},
      {&keys::kHozonNippou, chkNip_},
      {&keys::kHozonGeppou, chkGep_},
      {&keys::kHozonNenpou, chkNen_},
      {&keys::kSizeX, txtX_},
      {&keys::kSizeY, txtY_},
      {&keys::kSizeHeight, txtHeight_},
      {&keys::kSizeWidth, txtWidth_},
      {&keys::kNodeName, txtNode_},
      {&keys::kOpcServerName, txtOPC_},
      {&keys::kExcelFileName, txtExcel_},
      {&keys::kOdbcName, txtODBC_},
      {&keys::kFontName, lblFont_[0]},
      {&keys::kFontBold, lblFont_[1]},
      {&keys::kFontItalic, lblFont_[2]},
      {&keys::kFontSize, lblFont_[3]},
      {&keys::kWindowColor, lblColor_},
      {&keys::kSizeGridLeftWidth, txtLeftWidth_},
      {&keys::kSizeGridCellWidth, txtDataWidth_},
      {&keys::kModeZFlg, optZenMen1_},
      {&keys::kServerFlg, optClient_},
      {&keys::kDbName, txtServerDbPath_},
      {&keys::kUserName, txtSUser_},
  };
}

}  // namespace velmori
