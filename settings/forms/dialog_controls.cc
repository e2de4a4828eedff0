/*
 * Builds the Qt controls of the settings dialogs with their object names, captions and tool tips,
 * and attaches the input limits of their text boxes. Each Make function creates its widget under
 * the given parent, which then owns it, and most pass through Named for the name and optional tip.
 * The button line helpers make their buttons in order and place them in a box layout around a
 * stretch, so the actions sit at the start and the way out at the far end. LengthLimit and
 * DigitKeyFilter are parented to the box they guard and act on every edit and key press from then
 * on.
 */
#include "settings/forms/dialog_controls.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "platform/base/cp932.h"
#include "settings/forms/form_support.h"
#include "settings/initial_settings.h"
#include "settings/text_length.h"

namespace velmori {
namespace {

// Sets the object name in every case and the tool tip only when tip is not empty; tip must point
// to a string, since its first character is read before any test. Returns the same control, so a
// maker can wrap the new expression in it.
template <typename Control>
Control* Named(Control* control, const char* name, const char* tip) {
  control->setObjectName(name);
  if (*tip != '\0') control->setToolTip(Q(tip));
  return control;
}

// True when every character of text is one NumberBoxTakes accepts; an empty text has no characters
// and so counts as taken, which lets key presses and commits that carry no text through.
bool AllTaken(const QString& text) {
  for (char32_t c : text.toUcs4()) {
    if (!NumberBoxTakes(c)) return false;
  }
  return true;
}

// Drops typed input that a number box must not take; returning true from eventFilter stops the
// event before the box sees it.
class DigitKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Keys that move the focus or answer the dialog type nothing.
      switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        // These go to the default handling, which passes the event on to the box and the dialog.
        case Qt::Key_Enter: return QObject::eventFilter(watched, event);
        default: break;
      }
      // Clipboard shortcuts are dropped whole, so a paste never brings in other characters.
      if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
          key->matches(QKeySequence::Paste)) {
        return true;
      }
      // Keys without text, such as the arrows, pass; a key with text passes only if all of it is
      // taken.
      if (!key->text().isEmpty() && !AllTaken(key->text())) return true;
    } else if (event->type() == QEvent::InputMethod) {
      auto* input = static_cast<QInputMethodEvent*>(event);
      // A commit from an input method is checked the same way; a commit with an empty string
      // passes.
      if (!AllTaken(input->commitString())) return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

QPushButton* ButtonOf(QWidget* parent, ButtonSpec button) {
  return MakeButton(parent, button.name, button.caption, button.tip);
}

// `start` from the start of `line`, `end` at its far end; a null widget
// stands for none.
void LineUp(QBoxLayout* line, const std::vector<QWidget*>& start,
            const std::vector<QWidget*>& end) {
  // Null start widgets are skipped, so a row without a lead has nothing before its stretch; the
  // end widgets are added as given.
  for (QWidget* widget : start) {
    if (widget != nullptr) line->addWidget(widget);
  }
  // The stretch takes all spare room and so pushes the end widgets to the far end of the line.
  line->addStretch(1);
  for (QWidget* widget : end) line->addWidget(widget);
}

}  // namespace

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* tip) {
  auto* button = Named(new QPushButton(Q(caption), parent), name, tip);
  // Without autoDefault the button does not become the dialog's default when it takes focus, so
  // Return does not press it.
  button->setAutoDefault(false);
  button->setMinimumHeight(kButtonHeight);
  return button;
}

ButtonRow MakeButtonRow(QWidget* parent, ButtonSpec action, ButtonSpec close, QWidget* lead) {
  ButtonRow row{new QHBoxLayout, ButtonOf(parent, action), ButtonOf(parent, close)};
  // The lead, when not null, goes before the stretch; action and close follow it at the far end.
  LineUp(row.layout, {lead}, {row.action, row.close});
  return row;
}

ButtonLine MakeButtonLine(QWidget* parent, std::initializer_list<ButtonSpec> actions,
                          ButtonSpec close, Qt::Orientation orientation) {
  // Only Qt::Horizontal gives a left-to-right row; any other orientation gives a top-to-bottom
  // column.
  ButtonLine line{new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight
                                                               : QBoxLayout::TopToBottom),
                  {},
                  nullptr};
  for (const ButtonSpec& action : actions) line.actions.push_back(ButtonOf(parent, action));
  line.close = ButtonOf(parent, close);
  // The actions are copied into a fresh vector of widget pointers for LineUp; an empty actions
  // list leaves the close button alone after the stretch.
  LineUp(line.layout, {line.actions.begin(), line.actions.end()}, {line.close});
  return line;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* caption, const char* tip) {
  return Named(new QCheckBox(Q(caption), parent), name, tip);
}

QRadioButton* MakeOption(QWidget* parent, const char* name, const char* caption, const char* tip) {
  return Named(new QRadioButton(Q(caption), parent), name, tip);
}

QLineEdit* MakeTextBox(QWidget* parent, const char* name, const char* tip) {
  return Named(new QLineEdit(parent), name, tip);
}

QPlainTextEdit* MakeTextArea(QWidget* parent, const char* name, const char* tip) {
  auto* area = Named(new QPlainTextEdit(parent), name, tip);
  // Tab then moves the focus on instead of typing a tab character into the text.
  area->setTabChangesFocus(true);
  return area;
}

QComboBox* MakeList(QWidget* parent, const char* name, const char* tip) {
  auto* list = Named(new QComboBox(parent), name, tip);
  list->setEditable(false);
  return list;
}

QComboBox* MakeTypedList(QWidget* parent, const char* name, const char* tip) {
  auto* list = Named(new QComboBox(parent), name, tip);
  list->setEditable(true);
  // NoInsert keeps a typed text as the current text only; Return does not add it to the entries.
  list->setInsertPolicy(QComboBox::NoInsert);
  return list;
}

QListWidget* MakeListBox(QWidget* parent, const char* name) {
  auto* list = Named(new QListWidget(parent), name, "");
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

QTableWidget* MakeGrid(QWidget* parent, const char* name, int rows, int columns) {
  auto* grid = Named(new QTableWidget(rows, columns, parent), name, "");
  QFont font = grid->font();
  font.setPointSize(11);
  grid->setFont(font);
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setTabKeyNavigation(false);
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  return grid;
}

QLabel* MakeLabel(QWidget* parent, const char* caption, const char* name) {
  auto* label = new QLabel(Q(caption), parent);
  // Unlike Named, an empty name leaves the object name unset; the caption is set in every case.
  if (*name != '\0') label->setObjectName(name);
  return label;
}

QGroupBox* MakeFrame(QWidget* parent, const char* title, const char* name) {
  auto* frame = new QGroupBox(Q(title), parent);
  if (*name != '\0') frame->setObjectName(name);
  return frame;
}

QFrame* MakePanel(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  if (*name != '\0') panel->setObjectName(name);
  panel->setFrameShape(QFrame::StyledPanel);
  return panel;
}

QFrame* MakeMainFrame(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName("fraMainFrame");
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Sunken);
  return frame;
}

// Multiplies before dividing, so integer division loses only the final fraction: 1440 twips at 96
// DPI give 96 pixels, 100 twips give 9600 / 1440 = 6. The horizontal DPI is used whatever the
// direction.
int TwipsToPixels(const QWidget* widget, int twips) { return twips * widget->logicalDpiX() / 1440; }

QButtonGroup* PairOptions(QWidget* parent, QRadioButton* first, QRadioButton* second) {
  auto* group = new QButtonGroup(parent);
  // Checking one option unchecks the other; as a group of their own, the pair does not act on
  // other options under the same parent.
  group->setExclusive(true);
  group->addButton(first);
  group->addButton(second);
  return group;
}

void MakeFixedDialog(QDialog* dialog, const char* name, const char* caption) {
  dialog->setObjectName(name);
  dialog->setWindowTitle(Q(caption));
  // CustomizeWindowHint with only the title hint leaves out the close, minimise and maximise
  // buttons.
  dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::CustomizeWindowHint);
  dialog->setModal(true);
}

void ShowList(QComboBox* list, const PickList& state) {
  QStringList entries;
  for (const std::string& entry : state.entries) entries << Q(entry);
  QStringList shown;
  // The entries the list already shows, to compare with the state's.
  for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
  // The list is rebuilt only when its entries differ, so an unchanged list is not cleared on every
  // refresh.
  if (entries != shown) {
    list->clear();
    list->addItems(entries);
  }
  // Set in either case; an index of -1 leaves nothing chosen.
  list->setCurrentIndex(state.chosen);
}

// -1 when nothing is chosen or the list is empty.
int ChosenEntry(const QComboBox* list) { return list->currentIndex(); }

LengthLimit::LengthLimit(QLineEdit* box, size_t max,
                         std::function<size_t(const std::string&)> length)
    : QValidator(box), max_(max), length_(std::move(length)), last_(box->text()) {
  // QLineEdit does not run the validator on setText, so a loaded text longer than max_ shows
  // whole; this records it, and every accepted edit, as the text the next edit is compared with.
  connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { last_ = text; });
  box->setValidator(this);
}

// Example with max_ 10 and a loaded text of 12: deleting one character gives 11, not more than 12,
// so it is accepted and last_ becomes 11; typing one back gives 12, more than 11, and is refused.
QValidator::State LengthLimit::validate(QString& input, int&) const {
  if (length_(U(input)) <= max_) return Acceptable;
  // Over the limit only by what the file held: shortening it is allowed.
  return length_(U(input)) <= length_(U(last_)) ? Acceptable : Invalid;
}

void LimitCharacters(QLineEdit* box, size_t max) {
  // The validator is parented to the box, which owns it.
  new LengthLimit(box, max, [](const std::string& s) { return CharacterCount(s); });
}

void LimitCp932Bytes(QLineEdit* box, size_t max) {
  new LengthLimit(box, max, [](const std::string& s) { return Cp932Length(s); });
}

void TakeDigitsOnly(QLineEdit* box) {
  // The filter is parented to the box; the digits-only hint asks an input method or on-screen
  // keyboard for digits.
  box->installEventFilter(new DigitKeyFilter(box));
  box->setInputMethodHints(Qt::ImhDigitsOnly);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Acts only on a left-button release that ends inside the label and only when a handler is set;
  // the base class handles the event first.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      clicked) {
    clicked();
  }
}

}  // namespace velmori
