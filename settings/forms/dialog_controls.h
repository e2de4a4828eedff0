#ifndef VELMORI_SETTINGS_FORMS_DIALOG_CONTROLS_H_
#define VELMORI_SETTINGS_FORMS_DIALOG_CONTROLS_H_

// The controls of the settings dialogs, made with the name, caption and
// tool tip their forms give them, and the limits of their text boxes.

#include <QLabel>
#include <QValidator>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "settings/key_table.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace velmori {

// The height of every button of a dialog; a few stand out larger.
inline constexpr int kButtonHeight = 30;

// A tool tip of "" sets none.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* tip);
QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* caption, const char* tip);
QRadioButton* MakeOption(QWidget* parent, const char* name, const char* caption, const char* tip);
QLineEdit* MakeTextBox(QWidget* parent, const char* name, const char* tip);
// A box of several lines; Tab moves on from it as from every other box.
QPlainTextEdit* MakeTextArea(QWidget* parent, const char* name, const char* tip);
// A pick-only drop-down list.
QComboBox* MakeList(QWidget* parent, const char* name, const char* tip);
// A drop-down list that also takes a typed text, which it does not add to
// its entries.
QComboBox* MakeTypedList(QWidget* parent, const char* name, const char* tip);
// A list box of which one entry is chosen at a time.
QListWidget* MakeListBox(QWidget* parent, const char* name);
// A grid of text cells, 11 points, without row headings, not edited in
// place; Tab leaves it as it leaves a box, the arrow keys move within it.
QTableWidget* MakeGrid(QWidget* parent, const char* name, int rows, int columns);
// A button as a form names it: its name, caption and tool tip.
struct ButtonSpec {
  const char* name;
  const char* caption;
  const char* tip;
};
inline constexpr ButtonSpec kRegisterSettingsButton{"cmdTouroku", "登  録",
                                                    "上記設定を登録します。"};
inline constexpr ButtonSpec kRegisterContentsButton{"cmdTouroku", "登  録",
                                                    "上記内容を登録します。"};
inline constexpr ButtonSpec kRunButton{"cmdTouroku", "実行", "上記内容で実行します。"};
inline constexpr ButtonSpec kCloseButton{"cmdEnd", "閉じる", "画面を閉じます。"};
inline constexpr ButtonSpec kCancelButton{"cmdEnd", "取消", "画面を閉じます。"};

// The row at the foot of a dialog: `lead` (when given) at the left, then
// the action and the way out at the right. The buttons are made here, so
// they come after every control made before in the tab order; the form
// connects them.
struct ButtonRow {
  QHBoxLayout* layout;
  QPushButton* action;
  QPushButton* close;
};
ButtonRow MakeButtonRow(QWidget* parent, ButtonSpec action, ButtonSpec close,
                        QWidget* lead = nullptr);

// The buttons of a dialog with several actions: `actions` in order from
// the start, then the way out alone at the far end; with no actions, the
// way out only. A row runs along the foot, a column (Qt::Vertical) down
// the side. The buttons are made here in that order, after every control
// made before in the tab order, as the row above.
struct ButtonLine {
  QBoxLayout* layout;
  std::vector<QPushButton*> actions;
  QPushButton* close;
};
ButtonLine MakeButtonLine(QWidget* parent, std::initializer_list<ButtonSpec> actions,
                          ButtonSpec close, Qt::Orientation orientation = Qt::Horizontal);

QLabel* MakeLabel(QWidget* parent, const char* caption, const char* name = "");
// A frame with a title; a panel, a frame without one.
QGroupBox* MakeFrame(QWidget* parent, const char* title, const char* name = "");
QFrame* MakePanel(QWidget* parent, const char* name = "");
// The sunken box that holds all controls of a window but its title.
QFrame* MakeMainFrame(QWidget* parent);

// A length in twips (1/1440 inch), as the layouts give widths, in pixels.
int TwipsToPixels(const QWidget* widget, int twips);

// The two options of a pair as one exclusive group of their own.
QButtonGroup* PairOptions(QWidget* parent, QRadioButton* first, QRadioButton* second);

// A fixed-size dialog without a close box of its own: its 閉じる button is
// the way out.
void MakeFixedDialog(QDialog* dialog, const char* name, const char* caption);

// A list's entries and choice as the state holds them.
void ShowList(QComboBox* list, const PickList& state);
int ChosenEntry(const QComboBox* list);

// Refuses typing beyond a length, counted by `length`. A longer text that
// the dialog loaded is shown whole and may still be shortened.
class LengthLimit : public QValidator {
 public:
  LengthLimit(QLineEdit* box, size_t max, std::function<size_t(const std::string&)> length);
  State validate(QString& input, int& pos) const override;

 private:
  size_t max_;
  std::function<size_t(const std::string&)> length_;
  QString last_;  // the box's text before the change
};
// At most `max` characters; at most `max` bytes of code page 932.
void LimitCharacters(QLineEdit* box, size_t max);
void LimitCp932Bytes(QLineEdit* box, size_t max);

// The number boxes: a typed character reaches the box only when it is a
// digit or backspace; the copy, cut and paste shortcuts and characters
// from an input method are kept out as well.
void TakeDigitsOnly(QLineEdit* box);

// A label that does something when clicked (the colour swatch).
class ClickableLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> clicked;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_DIALOG_CONTROLS_H_
