/*
 * Builds the initial settings dialog and moves its values between the controls, state_ and the
 * configuration file file_. keys_ places the key controls of each frame from its table. Its Read
 * and Show copy the keys between those controls and state_. The font, colour and server path
 * buttons run handlers that change state_ directly. Load fills state_ from file_, together with
 * the current screen size in twips. Register writes state_ back and, when that succeeds, calls
 * mode_registered_. ShowEnabled enables the size boxes and the server path fields according to
 * their radio buttons, and runs after each toggle and after each Render.
 */
#include "settings/forms/initial_settings_form.h"

#include <QApplication>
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

#include "platform/process/program_folder.h"
#include "platform/qt/qt_colour.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"

namespace velmori {

std::unique_ptr<SettingsDialog> MakeInitialSettingsForm(const DialogContext& context) {
  return std::make_unique<InitialSettingsForm>(context);
}

namespace {

// The position and size boxes, enabled when the size may change.
constexpr const ConfigKey* kSizeKeys[] = {&keys::kSizeX, &keys::kSizeY, &keys::kSizeWidth,
                                          &keys::kSizeHeight};

// When the widget has no screen yet, the primary screen is used; with no screen at all the size is
// empty.
ScreenTwips ScreenSize(const QWidget* widget) {
  const QScreen* screen = widget->screen();
  if (screen == nullptr) screen = QApplication::primaryScreen();
  if (screen == nullptr) return {};
  // A logical inch is 1440 twips. At 96 dots per inch a pixel is 15 twips, so a 1920 by 1080
  // screen gives 28800 by 16200; the added 0.5 rounds to the nearest twip.
  const double per_pixel = 1440.0 / screen->logicalDotsPerInch();
  return {static_cast<int>(screen->size().width() * per_pixel + 0.5),
          static_cast<int>(screen->size().height() * per_pixel + 0.5)};
}

}  // namespace

InitialSettingsForm::InitialSettingsForm(const DialogContext& context)
    : SettingsDialog(context), mode_registered_(context.mode_registered) {
  Build();
}

void InitialSettingsForm::Build() {
  MakeFixedDialog(this, "frmSimekiri", "初期設定");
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
  // The stretch keeps the left column's frames at the top when the right column is taller.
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
  // The dialog takes the size its layouts ask for and cannot be resized.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  // The left column, the right column, the bottom row.
  TabInLayoutOrder(outer);

  // toggled is emitted on unchecking as well. Clicking the other option of either pair therefore
  // also reaches ShowEnabled.
  for (const ConfigKey* pair : {&keys::kSizeFlg, &keys::kServerFlg}) {
    connect(keys_.Of<QRadioButton>(*pair), &QRadioButton::toggled, this, [this] { ShowEnabled(); });
  }
}

// The menu title, password, calendar and grouping, reports that may be
// corrected, and the OPC node.
QLayout* InitialSettingsForm::BuildTopLeft() {
  auto* top = new QGridLayout;
  keys_.Place(kTopGrid, this, top);
  // Japanese input stays on: the title is typed in kana and kanji.
  LimitCp932Bytes(keys_.Of<QLineEdit>(keys::kTitleName), 24);
  auto* password = keys_.Of<QLineEdit>(keys::kPassWordName);
  // The password is masked as it is shown and as it is typed; the box takes at most eight
  // characters, digits only.
  password->setEchoMode(QLineEdit::Password);
  LimitCharacters(password, 8);
  TakeDigitsOnly(password);
  return top;
}

// The start of the report day, month and year.
QWidget* InitialSettingsForm::BuildPeriodFrame() {
  QGroupBox* periods = MakeFrame(this, "帳票先頭区切り");
  keys_.Place(kPeriodGrid, periods, new QGridLayout(periods));
  return periods;
}

// Server or client, and the server's master database.
QWidget* InitialSettingsForm::BuildServerPanel() {
  QFrame* server = MakePanel(this);
  auto* server_grid = new QGridLayout(server);
  keys_.Place(kServerGrid, server, server_grid);
  // Widened so a full database path stays readable.
  keys_.Of(keys::kDbName)->setMinimumWidth(280);
  server_db_label_ = MakeLabel(server, "Server側DB名", "lblServerDB");
  QPushButton* browse =
      MakeButton(server, "cmdSansyo", "参照", "サーバー側データベースを参照します。");
  // Kept so ShowEnabled can enable the button together with the label and the path box.
  browse_ = browse;
  server_grid->addWidget(server_db_label_, 1, 0);
  server_grid->addWidget(browse, 1, 2);

  connect(browse, &QPushButton::clicked, this,
          [this] { Handle([&] { BrowseServerDb(state_, seam()); }); });
  return server;
}

// The report screen's position and size.
QWidget* InitialSettingsForm::BuildSizeFrame() {
  QGroupBox* size = MakeFrame(this, "画面サイズ");
  auto* size_grid = new QGridLayout(size);
  keys_.Place(kSizeGrid, size, size_grid);
  // Each position and size box takes at most eight characters, digits only; ShowEnabled enables
  // them together.
  for (const ConfigKey* key : kSizeKeys) {
    LimitCharacters(keys_.Of<QLineEdit>(*key), 8);
    TakeDigitsOnly(keys_.Of<QLineEdit>(*key));
  }
  // Both labels stay empty until Render writes the screen size into them.
  width_label_ = MakeLabel(size, "", "lblWidth");
  height_label_ = MakeLabel(size, "", "lblHeight");
  size_grid->addWidget(MakeLabel(size, "画面表示座標"), 1, 0);
  size_grid->addWidget(MakeLabel(size, "画面ｻｲｽﾞ"), 2, 0);
  size_grid->addWidget(MakeLabel(size, "[現ｽｸﾘｰﾝｻｲｽﾞ]"), 3, 0);
  size_grid->addWidget(width_label_, 3, 2);
  size_grid->addWidget(height_label_, 3, 4);
  return size;
}

// The data grid of the report screens and their background.
QWidget* InitialSettingsForm::BuildGridFrame() {
  QGroupBox* grid_frame = MakeFrame(this, "データグリッド調整／画面背景色");
  auto* grid = new QGridLayout(grid_frame);
  keys_.Place(kFontGrid, grid_frame, grid);
  for (const ConfigKey* key : {&keys::kSizeGridLeftWidth, &keys::kSizeGridCellWidth}) {
    LimitCharacters(keys_.Of<QLineEdit>(*key), 8);
    TakeDigitsOnly(keys_.Of<QLineEdit>(*key));
  }
  QPushButton* font = MakeButton(grid_frame, "Command1", "Font設定", "");
  // The swatch is a clickable label instead of a button. Its clicked callback is set at the end of
  // this method and opens the colour dialog.
  color_swatch_ = new ClickableLabel(grid_frame);
  color_swatch_->setObjectName("lblColor(0)");
  color_swatch_->setFixedSize(48, 24);
  color_swatch_->setFrameShape(QFrame::Box);
  // Without an auto-filled background the Window colour set by Render would not be painted.
  color_swatch_->setAutoFillBackground(true);
  // Bound to kWindowColor, the swatch is the control of that key in keys_.
  keys_.Bind(keys::kWindowColor, color_swatch_);
  grid->addWidget(
      MakeLabel(grid_frame, "[参考]　解像度1920×1024の場合　ﾌｫﾝﾄｻｲｽﾞ 14 左ｾﾙ 1000 ﾃﾞｰﾀｾﾙ　1780",
                "Label3"),
      2, 0, 1, 3);
  grid->addWidget(MakeLabel(grid_frame, "データグリッドフォント"), 3, 0);
  grid->addWidget(font, 3, 1);
  grid->addWidget(MakeLabel(grid_frame, "背景色"), 8, 0);
  grid->addWidget(color_swatch_, 8, 1);

  connect(font, &QPushButton::clicked, this,
          [this] { Handle([&] { ChooseGridFont(state_, seam()); }); });
  // clicked is a callback member of the label, assigned rather than connected.
  color_swatch_->clicked = [this] { Handle([&] { ChooseBackgroundColour(state_, seam()); }); };
  return grid_frame;
}

// OPC, EXCEL, ODBC, the server's user and two options.
QLayout* InitialSettingsForm::BuildBottomRow() {
  auto* bottom = new QGridLayout;
  keys_.Place(kBottomGrid, this, bottom);
  return bottom;
}

QLayout* InitialSettingsForm::BuildButtons() {
  const auto [buttons, register_button, close] =
      MakeButtonRow(this, kRegisterSettingsButton, kCloseButton);

  connect(register_button, &QPushButton::clicked, this, [this] { Register(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  return buttons;
}

bool InitialSettingsForm::Load() {
  // The screen size is passed so that Load can put it into state_ beside the file's keys; Render
  // then shows it in the two labels.
  LoadState([&] { LoadInitialSettings(state_, file_, ScreenSize(this)); });
  return true;  // shown even when the file could not be read, which was told
}

void InitialSettingsForm::ReadControls() {
  // The font labels and the swatch change only through their dialogs,
  // which work on the state itself.
  keys_.Read(state_);
}

void InitialSettingsForm::Render() {
  keys_.Show(state_);
  QPalette swatch = color_swatch_->palette();
  // QColorOf turns the stored colour value into the QColor that the palette takes.
  swatch.setColor(QPalette::Window, QColorOf(state_.background_colour));
  color_swatch_->setPalette(swatch);
  width_label_->setText(Q(state_.screen_width));
  height_label_->setText(Q(state_.screen_height));
  // Called last, so enabling follows the radio buttons that Show has just set.
  ShowEnabled();
}

void InitialSettingsForm::ShowEnabled() {
  const bool size = keys_.Of<QRadioButton>(keys::kSizeFlg)->isChecked();
  for (const ConfigKey* key : kSizeKeys) keys_.Of(*key)->setEnabled(size);
  const bool client = keys_.Of<QRadioButton>(keys::kServerFlg)->isChecked();
  for (QWidget* field :
       {static_cast<QWidget*>(server_db_label_), keys_.Of(keys::kDbName), browse_}) {
    field->setEnabled(client);
  }
}

void InitialSettingsForm::Register() {
  // The flag stays false unless RegisterInitialSettings returns, so a registration that did not
  // finish never calls the callback.
  bool registered = false;
  Handle([&] {
    registered = RegisterInitialSettings(state_, file_, seam(), session(), ProgramFolder());
  });
  // The callback runs only after a successful registration, and only when one was given.
  if (registered && mode_registered_) mode_registered_();
}

KeyControls InitialSettingsForm::ControlsOfKeys() const { return keys_.Map(); }

}  // namespace velmori
