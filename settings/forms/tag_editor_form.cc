/*
 * Builds and runs frmTag, the dialog that edits the master database's tags one at a time. Build
 * lays out a column of tag fields, a column of collection kinds and a row of buttons. It records
 * every text box, list and check box in quieted_, and every kind check box in kind_boxes_ by its
 * KindBox. Load opens the master database into editor_ and fills the lists, after which the form
 * state editor_.form is what the buttons' tag functions work on. Render writes that state into the
 * controls with their signals blocked, and ReadControls reads the controls back into it. Closing
 * runs the close check with a day-file rebuild, and then accepts the dialog.
 */
#include "settings/forms/tag_editor_form.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/process/program_folder.h"
#include "platform/qt/qt_keep_painted.h"
#include "platform/text/datetime.h"
#include "settings/error_notice.h"
#include "settings/forms/dialog_controls.h"
#include "settings/forms/dialog_list.h"
#include "settings/forms/form_support.h"
#include "settings/minute_file_rebuild.h"
#include "settings/opc_fetch.h"
#include "settings/opc_ua_source.h"
#include "settings/tag_browse.h"

namespace velmori {

// The factory the dialog list uses for this form; it hands the context to the constructor.
std::unique_ptr<SettingsDialog> MakeTagEditorForm(const DialogContext& context) {
  return std::make_unique<TagEditorForm>(context);
}

namespace {

// The fetch's source, its waiting done on another thread so that the
// editor stays painted until the server has answered or timed out.
class PaintedItemSource : public OpcItemSource {
 public:
  explicit PaintedItemSource(OpcItemSource& inner) : inner_(inner) {}
  // Runs the wrapped source's read under RunKeepingPainted and returns what it read, so the dialog
  // keeps being painted while the server is waited on.
  std::vector<OpcItemRead> ReadItems(const std::vector<std::string>& items) override {
    std::vector<OpcItemRead> reads;
    RunKeepingPainted([&] { reads = inner_.ReadItems(items); });
    return reads;
  }

 private:
  // Held by reference: the wrapped source must outlive this one, as in OnFetch, where both are
  // locals of the same block.
  OpcItemSource& inner_;
};

// Writes only a changed text, so a box whose text is unchanged keeps its cursor and undo history.
void SetText(QLineEdit* box, const std::string& text) {
  if (box->text() != Q(text)) box->setText(Q(text));
}

// Checks the option registered under `code`. A missing code, or a code no option carries, leaves
// every option of the group unchecked.
void SelectCode(QButtonGroup* group, const std::optional<int16_t>& code) {
  if (code && group->button(*code) != nullptr) {
    group->button(*code)->setChecked(true);
    return;
  }
  // None selected: an exclusive group cannot show that by itself.
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons()) b->setChecked(false);
  group->setExclusive(true);
}

// The code becomes the option's id in the group, and that id is what CodeOf reads and SelectCode
// looks up.
QRadioButton* Option(QWidget* parent, QButtonGroup* group, int code, const char* name,
                     const char* caption, const char* tip) {
  QRadioButton* option = MakeOption(parent, name, caption, tip);
  group->addButton(option, code);
  return option;
}

std::optional<int16_t> CodeOf(const QButtonGroup* group) {
  const int id = group->checkedId();
  // checkedId gives -1 when nothing is checked; that becomes no code rather than a value.
  if (id < 0) return std::nullopt;
  return static_cast<int16_t>(id);
}

}  // namespace

TagEditorForm::TagEditorForm(const DialogContext& context) : SettingsDialog(context) { Build(); }

// The editor and shared database are released here as well as on Load's failure path, so the
// shared database is null again however the dialog ends, as the menu's tests expect.
TagEditorForm::~TagEditorForm() {
  CloseTagEditor(editor_);
  CloseSharedDatabase(session());
}

void TagEditorForm::Build() {
  // Fixed, without a close box: 閉じる is the way out.
  MakeFixedDialog(this, "frmTag", "タグマスター情報");

  // The title stands outside the main frame and is 6 points larger than the default font, in bold.
  QLabel* title = MakeLabel(this, "タ グ マ ス タ ー 情 報", "lblTitle");
  title->setAlignment(Qt::AlignCenter);
  QFont title_font = title->font();
  title_font.setPointSize(title_font.pointSize() + 6);
  title_font.setBold(true);
  title->setFont(title_font);

  QFrame* main = MakeMainFrame(this);

  auto* columns = new QHBoxLayout;
  columns->addLayout(BuildTagColumn(main), 1);
  columns->addSpacing(16);
  columns->addLayout(BuildKindColumn(main), 1);

  auto* inside = new QVBoxLayout(main);
  inside->addLayout(columns);
  inside->addSpacing(8);
  inside->addLayout(BuildButtons(main));

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(title);
  outer->addWidget(main);
  // The dialog takes its layout's size and cannot be resized.
  outer->setSizeConstraint(QLayout::SetFixedSize);

  // Two things at first sight: the roll-up and the collection kind as a
  // new window starts them.
  rollup_->button(kRollupTotal)->setChecked(true);
  collection_->button(kInstantCollection)->setChecked(true);
  // Lead is selected from the start even though the power-factor options are never shown.
  power_factor_->button(kPowerFactorLead)->setChecked(true);
}

QLayout* TagEditorForm::BuildTagColumn(QWidget* main) {
  auto* left = new QGridLayout;
  // add_row puts the label right-aligned in column 0 and the control in column 1 of the current
  // row, then moves to the next row.
  int row = 0;
  auto add_row = [&](QLabel* l, QWidget* w) {
    left->addWidget(l, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    left->addWidget(w, row++, 1);
  };
  add_row(Label(main, "タグ名 :"),
          tag_name_ = TextBox(main, "txtTagName", "収集するタグ名を入力します。"));
  add_row(Label(main, "タグ説明 :"),
          comment_ = TextBox(main, "txtComment", "タグ説明を入力します。", true));
  // The tag number gets a label and a box but neither is placed in the grid, and both are hidden.
  // The label still uses up a lblLabels index, and the box still takes part in ReadControls and
  // Render.
  QLabel* id_label = Label(main, "タグNO :");
  QLineEdit* id = tag_id_ = TextBox(main, "txtTagID", "");
  id_label->hide();
  id->hide();
  add_row(Label(main, "小数点位置 :"),
          display_format_ = List(main, "cmbKeta", "小数点の位置を選択します。", false));
  add_row(Label(main, "最大値 :"),
          upper_limit_ = TextBox(main, "txtMax", "工学変換値の最大値を入力します。"));
  add_row(Label(main, "最小値 :"),
          lower_limit_ = TextBox(main, "txtMin", "工学変換値の最小値を入力します。"));
  add_row(Label(main, "大項目 :"),
          major_heading_ = List(main, "cmbDai", "帳票に表示する大項目を選択します。", true));
  add_row(Label(main, "中項目 :"),
          middle_heading_ = List(main, "cmbTyu", "帳票に表示する中項目を選択します。", true));
  add_row(Label(main, "小項目 :"),
          minor_heading_ = List(main, "cmbSyo", "帳票に表示する小項目を選択します。", true));
  add_row(Label(main, "単位項目 :"),
          unit_ = List(main, "cmbTan", "帳票に表示する単位項目を選択します。", true));

  // The four summary flags share one row of the grid, with their captions on the boxes themselves.
  auto* summary = new QWidget(main);
  auto* summary_row = new QHBoxLayout(summary);
  summary_row->setContentsMargins(0, 0, 0, 0);
  summary_row->addWidget(total_flag_ =
                             CheckBox(summary, "chkTotal", "合計値", "帳票に合計値を表示します。"));
  summary_row->addWidget(average_flag_ =
                             CheckBox(summary, "chkAve", "平均値", "帳票に平均値を表示します。"));
  summary_row->addWidget(maximum_flag_ =
                             CheckBox(summary, "chkMax", "最大値", "帳票に最大値を表示します。"));
  summary_row->addWidget(minimum_flag_ =
                             CheckBox(summary, "chkMin", "最小値", "帳票に最小値を表示します。"));
  summary_row->addStretch(1);
  add_row(Label(main, "集計項目 :"), summary);

  // Parented to the dialog, so the group lives as long as the form does.
  rollup_ = new QButtonGroup(this);
  auto* rollup = new QWidget(main);
  auto* rollup_row = new QHBoxLayout(rollup);
  rollup_row->setContentsMargins(0, 0, 0, 0);
  rollup_row->addWidget(Option(rollup, rollup_, kRollupTotal, "optTotal", "合計値",
                               "月・年報へ合計値を展開します。"));
  rollup_row->addWidget(Option(rollup, rollup_, kRollupAverage, "optAve", "平均値",
                               "月・年報へ平均値を展開します。"));
  rollup_row->addWidget(Option(rollup, rollup_, kRollupMaximum, "optMax", "最大値",
                               "月・年報へ最大値を展開します。"));
  rollup_row->addWidget(Option(rollup, rollup_, kRollupMinimum, "optMin", "最小値",
                               "月・年報へ最小値を展開します。"));
  rollup_row->addWidget(Option(rollup, rollup_, kRollupLastValue, "optRui", "最終値",
                               "月・年報へ最終ﾃﾞｰﾀを展開します。"));
  rollup_row->addStretch(1);
  add_row(Label(main, "展開方法 :"), rollup);
  // The stretch goes on the row after the last one, so the rows stay together at the top.
  left->setRowStretch(row, 1);
  return left;
}

QLayout* TagEditorForm::BuildKindColumn(QWidget* main) {
  auto* right = new QGridLayout;
  int row = 0;
  auto add_row = [&](QLabel* l, QWidget* w) {
    right->addWidget(l, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(w, row++, 1);
  };
  // The six collection kinds form one exclusive group, laid out in two rows of three.
  QFrame* frame2 = MakePanel(main, "Frame2");
  collection_ = new QButtonGroup(this);
  auto* kinds = new QGridLayout(frame2);
  kinds->addWidget(
      Option(frame2, collection_, kManualCollection, "optTe", "手入力", "手入力タグとします。"), 0,
      0);
  kinds->addWidget(
      Option(frame2, collection_, kRawSum, "optGo", "合計値", "１時間の合計値を収集します。"), 0,
      1);
  kinds->addWidget(Option(frame2, collection_, kInstantCollection, "optSyun", "瞬時値",
                          "１時間の瞬時値を収集します。"),
                   0, 2);
  kinds->addWidget(
      Option(frame2, collection_, kRawAverage, "optHei", "平均値", "１時間の平均値を収集します。"),
      1, 0);
  kinds->addWidget(
      Option(frame2, collection_, kRawMaximum, "optDai", "最大値", "１時間の最大値を収集します。"),
      1, 1);
  kinds->addWidget(
      Option(frame2, collection_, kRawMinimum, "optSyo", "最小値", "１時間の最小値を収集します。"),
      1, 2);
  add_row(Label(main, "収集種別 :"), frame2);

  QFrame* frame1 = MakePanel(main, "Frame1");
  auto* counter = new QGridLayout(frame1);
  QLabel* riki_label = Label(frame1, "力率最大値 :");
  // Although hidden, the box is registered in kind_boxes_ like the others, so ReadControls and
  // Render still carry its state.
  QCheckBox* riki = KindCheckBox(frame1, KindBox::kPowerFactor, "chkRiki", "");
  power_factor_ = new QButtonGroup(this);
  // The power-factor kind is only ever set by showing a tag: its box and
  // options are not shown.
  for (QWidget* w : std::vector<QWidget*>{
           riki_label, riki,
           Option(frame1, power_factor_, kPowerFactorLead, "optSusumi", "進み", ""),
           Option(frame1, power_factor_, kPowerFactorLag, "optOkure", "遅れ", ""),
           Option(frame1, power_factor_, kPowerFactorAbsolute, "optZettai", "絶対値", "")}) {
    w->hide();
  }
  // The pulse counter's box, maximum count and conversion factor share Frame1.
  counter->addWidget(Label(frame1, "積算差分 :"), 0, 0, Qt::AlignRight);
  counter->addWidget(
      KindCheckBox(frame1, KindBox::kPulseCounter, "chkPals", "積算差分タグとします。"), 0, 1);
  counter->addWidget(Label(frame1, "最大ｶｳﾝﾀ :"), 1, 0, Qt::AlignRight);
  counter->addWidget(pulse_maximum_ = TextBox(frame1, "txtMaxCnt", "パルスのMAXｶｳﾝﾀ値を入力します"),
                     1, 1);
  counter->addWidget(Label(frame1, "換算係数 :"), 2, 0, Qt::AlignRight);
  counter->addWidget(
      conversion_factor_ = TextBox(frame1, "txtKanzan", "積算差分値にかける換算係数を登録します"),
      2, 1);
  // Frame1 spans both columns of the right grid and has no label of its own.
  right->addWidget(frame1, row++, 0, 1, 2);

  auto* calc = new QWidget(main);
  auto* calc_row = new QHBoxLayout(calc);
  calc_row->setContentsMargins(0, 0, 0, 0);
  calc_row->addWidget(KindCheckBox(calc, KindBox::kCalculated, "chkCalc", "計算タグとします。"));
  QPushButton* formula = MakeButton(calc, "cmdCalc", "計算式", "計算式を設定します。");
  connect(formula, &QPushButton::clicked, this, [this] { OnFormula(); });
  calc_row->addWidget(formula);
  calc_row->addStretch(1);
  add_row(Label(main, "計算 :"), calc);
  add_row(Label(main, "運転時間 :"),
          KindCheckBox(main, KindBox::kRunTime, "chkUnten", "運転時間タグとします。"));
  add_row(Label(main, "EXCEL書込 :"),
          KindCheckBox(main, KindBox::kExcelResult, "chkKakin", "EXCEL書込リンクタグとします。"));
  add_row(Label(main, "EXCEL読込 :"), KindCheckBox(main, KindBox::kExcelReadLink, "chkKakin2",
                                                   "EXCEL読込リンクタグとします。"));
  add_row(Label(main, "参照セル名"),
          excel_cell_ = TextBox(main, "txtDtag", "読込または書込のEXCELのセル名を指定します。"));
  add_row(Label(main, "DBリンク :"),
          KindCheckBox(main, KindBox::kOdbc, "chkDB", "ODBC経由でデータを取得します。"));
  query_ = MakeTextArea(main, "txtQuery", "クエリーを記入します。");
  // Queries are typed in half-width letters, without prediction.
  query_->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
  query_->setFixedHeight(64);
  add_row(Label(main, "クエリー"), query_);
  add_row(Label(main, "1時間前セット :"),
          KindCheckBox(main, KindBox::kHourBefore, "chkMae",
                       "集計データを1時間前データとして保存します。"));
  right->setRowStretch(row, 1);
  return right;
}

QLayout* TagEditorForm::BuildButtons(QWidget* main) {
  QPushButton* add = MakeButton(main, "cmdAdd", "追加登録", "データを追加登録します。");
  QPushButton* edit = MakeButton(main, "cmdEdit", "上書登録", "データを上書登録します。");
  QPushButton* del = MakeButton(main, "cmdDel", "削      除", "データを削除します。");
  QPushButton* fetch = MakeButton(main, "cmdAIMaxGet", "情報取得", "Opsiraの情報を取得します。");
  QPushButton* first = MakeButton(main, "Command1", "先頭", "先頭のデータを表示します。");
  QPushButton* previous = MakeButton(main, "Command4", "前", "前のデータを表示します。");
  QPushButton* next = MakeButton(main, "Command3", "次", "次のデータを表示します。");
  QPushButton* last = MakeButton(main, "Command2", "最終", "最後のデータを表示します。");
  QPushButton* list =
      MakeButton(main, "Command5", "説明一覧", "説明一覧を表示してタグを検索します。");
  QPushButton* close = MakeButton(main, "cmdEnd", "閉じる", "画面を閉じます。");
  auto* buttons = new QHBoxLayout;
  // The store buttons, then the four moves, then the list, with 閉じる pushed to the right end.
  for (QPushButton* b : {add, edit, del, fetch}) buttons->addWidget(b);
  buttons->addSpacing(16);
  for (QPushButton* b : {first, previous, next, last}) buttons->addWidget(b);
  buttons->addSpacing(16);
  buttons->addWidget(list);
  buttons->addStretch(1);
  buttons->addWidget(close);

  // Each store button hands editor_, the session's calculation form, the seam and
  // RunKeepingPainted to its tag function, wrapped in Handle.
  connect(add, &QPushButton::clicked, this, [this] {
    Handle([&] { AddTagClicked(editor_, session().CalcForm, seam(), RunKeepingPainted); });
  });
  connect(edit, &QPushButton::clicked, this, [this] {
    Handle([&] { EditTagClicked(editor_, session().CalcForm, seam(), RunKeepingPainted); });
  });
  connect(del, &QPushButton::clicked, this, [this] {
    Handle([&] { DeleteTagClicked(editor_, session().CalcForm, seam(), RunKeepingPainted); });
  });
  // Each move button is paired with the TagMove it sends to MoveTag.
  const std::pair<QPushButton*, TagMove> moves[] = {{first, TagMove::kFirst},
                                                    {previous, TagMove::kPrevious},
                                                    {next, TagMove::kNext},
                                                    {last, TagMove::kLast}};
  for (const auto& entry : moves) {
    const TagMove move = entry.second;
    // Showing a calculated tag reads its operands' names.
    connect(entry.first, &QPushButton::clicked, this, [this, move] {
      Handle([&] { RunKeepingPainted([&] { MoveTag(editor_, session().CalcForm, move); }); });
    });
  }
  connect(list, &QPushButton::clicked, this, [this] { OnTagList(); });
  connect(fetch, &QPushButton::clicked, this, [this] { OnFetch(); });
  connect(close, &QPushButton::clicked, this, [this] { OnClose(); });
  return buttons;
}

// Labels are named lblLabels(0), lblLabels(1) and so on, in the order they are made. タグ名 gets 0,
// タグ説明 gets 1 and the hidden タグNO gets 2, so changing the order of Label calls renames labels.
QLabel* TagEditorForm::Label(QWidget* parent, const char* caption) {
  const std::string name = "lblLabels(" + std::to_string(labels_made_++) + ")";
  return MakeLabel(parent, caption, name.c_str());
}

QLineEdit* TagEditorForm::TextBox(QWidget* parent, const char* name, const char* tip,
                                  bool japanese) {
  QLineEdit* box = MakeTextBox(parent, name, tip);
  // Names, numbers and cell names are typed in half-width letters; the
  // description in Japanese.
  box->setInputMethodHints(japanese ? Qt::ImhNone : Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
  // Listed so that Render blocks its signals while setting it.
  quieted_.push_back(box);
  return box;
}

QComboBox* TagEditorForm::List(QWidget* parent, const char* name, const char* tip, bool typed) {
  // A typed name goes to its table on storing, not to the list.
  QComboBox* box = typed ? MakeTypedList(parent, name, tip) : MakeList(parent, name, tip);
  box->setMinimumWidth(200);
  // Listed so that Render, and not the user, is what changes it without firing signals.
  quieted_.push_back(box);
  return box;
}

QCheckBox* TagEditorForm::CheckBox(QWidget* parent, const char* name, const char* caption,
                                   const char* tip) {
  QCheckBox* box = MakeCheckBox(parent, name, caption, tip);
  quieted_.push_back(box);
  return box;
}

QCheckBox* TagEditorForm::KindCheckBox(QWidget* parent, KindBox box, const char* name,
                                       const char* tip) {
  QCheckBox* c = CheckBox(parent, name, "", tip);
  c->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // a box, its label beside it
  // One control for each KindBox; a second box made for the same kind would take its place in the
  // map.
  kind_boxes_[box] = c;
  // clicked fires only on the user's click, not on Render's setChecked, so showing a tag never
  // starts the kind reactions.
  connect(c, &QCheckBox::clicked, this, [this, box] { OnKindBoxClicked(box); });
  return c;
}

// Returns false once the failure has been told, after releasing the editor and the shared database
// itself. On true the lists are filled and the state is shown.
bool TagEditorForm::Load() {
  const bool opened = NoticeOnFailure(seam(), kDatabaseOpenFailedText, [&] {
    // The opening runs under RunKeepingPainted; the menu's tests count paint ticks while a server
    // that never answers is tried.
    RunKeepingPainted(
        [&] { OpenTagEditor(editor_, OpenMasterDatabase(session()), session().CalcForm); });
  });
  if (!opened) {
    CloseTagEditor(editor_);
    CloseSharedDatabase(session());
    return false;
  }
  // Each list is refilled from its state's entries with its signals blocked, so clearing and
  // adding start no change reactions.
  for (auto [box, combo] : {std::pair{display_format_, &editor_.form.display_format},
                            std::pair{major_heading_, &editor_.form.major_heading},
                            std::pair{middle_heading_, &editor_.form.middle_heading},
                            std::pair{minor_heading_, &editor_.form.minor_heading},
                            std::pair{unit_, &editor_.form.unit}}) {
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::string& entry : combo->list) box->addItem(Q(entry));
  }
  // Rendered after the lists are filled, so that findText in Render can find the stored format.
  Render();
  return true;
}

// Copies every control into editor_.form. The kind boxes are handed to SetKindBoxes as one set,
// and an option group with nothing checked gives no code.
void TagEditorForm::ReadControls() {
  TagEditorState& f = editor_.form;
  f.tag_id = U(tag_id_->text());
  f.tag_name = U(tag_name_->text());
  f.comment = U(comment_->text());
  f.upper_limit = U(upper_limit_->text());
  f.lower_limit = U(lower_limit_->text());
  f.pulse_maximum = U(pulse_maximum_->text());
  f.conversion_factor = U(conversion_factor_->text());
  f.excel_cell = U(excel_cell_->text());
  f.odbc_query = U(query_->toPlainText());
  // A stored format that the list does not offer is shown as none and
  // kept as it is.
  if (display_format_->currentIndex() >= 0)
    f.display_format.text = U(display_format_->currentText());
  // The headings take whatever text stands in the box, whether it was chosen or typed.
  f.major_heading.text = U(major_heading_->currentText());
  f.middle_heading.text = U(middle_heading_->currentText());
  f.minor_heading.text = U(minor_heading_->currentText());
  f.unit.text = U(unit_->currentText());
  f.total_flag = total_flag_->isChecked();
  f.average_flag = average_flag_->isChecked();
  f.maximum_flag = maximum_flag_->isChecked();
  f.minimum_flag = minimum_flag_->isChecked();
  KindBoxes boxes;
  for (const auto& [box, control] : kind_boxes_) boxes[box] = control->isChecked();
  SetKindBoxes(f, boxes);
  f.rollup_kind = CodeOf(rollup_);
  f.collection_kind = CodeOf(collection_);
  f.power_factor_kind = CodeOf(power_factor_);
}

void TagEditorForm::Render() {
  const TagEditorState& f = editor_.form;
  // The blockers live until Render returns, so no control in quieted_ emits a signal while it is
  // being set.
  std::vector<std::unique_ptr<QSignalBlocker>> quiet;
  for (QWidget* box : quieted_) quiet.push_back(std::make_unique<QSignalBlocker>(box));

  SetText(tag_id_, f.tag_id);
  SetText(tag_name_, f.tag_name);
  SetText(comment_, f.comment);
  SetText(upper_limit_, f.upper_limit);
  SetText(lower_limit_, f.lower_limit);
  SetText(pulse_maximum_, f.pulse_maximum);
  SetText(conversion_factor_, f.conversion_factor);
  SetText(excel_cell_, f.excel_cell);
  if (query_->toPlainText() != Q(f.odbc_query)) query_->setPlainText(Q(f.odbc_query));
  // findText gives -1 for a format that the list does not hold, which leaves no entry selected;
  // ReadControls then keeps the stored text.
  display_format_->setCurrentIndex(display_format_->findText(Q(f.display_format.text)));
  // A typed name stands in the box whether or not the list holds it.
  major_heading_->setEditText(Q(f.major_heading.text));
  middle_heading_->setEditText(Q(f.middle_heading.text));
  minor_heading_->setEditText(Q(f.minor_heading.text));
  unit_->setEditText(Q(f.unit.text));
  total_flag_->setChecked(f.total_flag);
  average_flag_->setChecked(f.average_flag);
  maximum_flag_->setChecked(f.maximum_flag);
  minimum_flag_->setChecked(f.minimum_flag);
  const KindBoxes boxes = KindBoxesOf(f);
  for (const auto& [box, control] : kind_boxes_) control->setChecked(boxes[box]);
  SelectCode(rollup_, f.rollup_kind);
  SelectCode(collection_, f.collection_kind);
  SelectCode(power_factor_, f.power_factor_kind);
}

void TagEditorForm::OnKindBoxClicked(KindBox box) {
  Handle([&] {
    // The click has turned the box over already; the reactions start from
    // the boxes as they stood before it.
    KindBoxes before = KindBoxesOf(editor_.form);
    // Example: a box that was clear has just been ticked, so the state read here holds true.
    // Flipping it sets it back to false, and ClickKindBox applies the click from there.
    before[box] = !before[box];
    SetKindBoxes(editor_.form, before);
    ClickKindBox(editor_.form, box);
  });
}

void TagEditorForm::OnTagList() {
  Handle([&] {
    // The list opens in its editor mode, and choosing a row calls back into this editor.
    session().TagList.mode = kTagListForEditor;
    DialogContext list = Over();
    // The chosen row's TAG_ID is looked up in the editor's store and the form shows that tag; slow
    // work runs under RunKeepingPainted.
    list.tag_chosen = [this](const TagListRow& tag) {
      FindTagById(editor_.store, editor_.form, session().CalcForm, seam(), tag.TAG_ID,
                  RunKeepingPainted);
    };
    OpenDialog(DialogKind::kTagList, list);
  });
}

void TagEditorForm::OnFormula() {
  Handle([&] {
    // When FormulaButtonClicked returns false, the press ends there and no formula dialog opens.
    if (!FormulaButtonClicked(editor_.form, seam())) return;
    OpenDialog(DialogKind::kFormula, Over());
  });
}

void TagEditorForm::OnFetch() {
  Handle([&] {
    TagEditorState& f = editor_.form;
    // The boxes start from the form's own values, so the fetch works on what the form currently
    // holds.
    TagInfoBoxes boxes{f.comment, f.upper_limit, f.lower_limit, f.unit.text};
    // The server and node names come from the editor that Load opened.
    OpcUaItemSource server(editor_.OpcServerName, editor_.OpcNodeName);
    PaintedItemSource source(server);
    // What the fetch stopped on has been told already.
    FetchTagInfo(f.tag_name, source, seam(), boxes);
    // The boxes are copied back into the form whether or not the fetch stopped partway.
    f.comment = boxes.comment;
    f.upper_limit = boxes.max;
    f.lower_limit = boxes.min;
    f.unit.text = boxes.unit;
  });
}

void TagEditorForm::OnClose() {
  // The rebuild runs with the event loop turning, so another 閉じる or an Esc could arrive meanwhile;
  // closing_ lets only the first one through.
  if (closing_) return;
  closing_ = true;
  Handle([&] {
    // The callback rebuilds the day file from the shared master database, in the program folder
    // and for the current time. It returns false after telling a failed rebuild, and the close
    // check decides what follows from that.
    CloseTagEditorClicked(editor_, session().ClientMode, seam(), [&] {
      db::Database& master = *session().SharedDatabase;
      const std::filesystem::path folder = ProgramFolder();
      const DateTime now = Now();
      try {
        RunKeepingPainted([&] { RebuildDayFile(master, folder, now); });
        return true;
      } catch (const std::exception& e) {
        TellRebuildFailure(seam(), e);
        return false;
      }
    });
  });
  // Accepted once Handle returns, whatever the close work reported.
  accept();
}

// Esc goes through reject, so it takes the same way out as 閉じる, rebuild included.
void TagEditorForm::reject() { OnClose(); }

}  // namespace velmori
