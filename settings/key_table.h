#ifndef VELMORI_SETTINGS_KEY_TABLE_H_
#define VELMORI_SETTINGS_KEY_TABLE_H_

// The keys of VELMORI.ini that a settings dialog shows and registers, as
// data: each row names the key in the catalogue, how the stored text is
// shown in its control and how the control's value is written back, and
// that control as the form makes it (settings/forms/key_controls.h). A
// dialog's opening reads its rows one key at a time; its registration
// (settings/key_registration.h) checks that every row can be written, then
// writes the rows in order.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/config/config_keys.h"
#include "core/config/config_value_check.h"
#include "platform/notice/message_seam.h"
#include "settings/config_file.h"
#include "settings/error_notice.h"

namespace velmori {

// A pick-only list: the entries it offers and the one chosen.
struct PickList {
  std::vector<std::string> entries;
  int chosen = -1;  // -1: no entry chosen

  // The chosen entry's text; "" when none is chosen.
  std::string Text() const;
  // Chooses the first entry equal to `text` (exactly, letter case
  // included); false, and no entry chosen, when there is none.
  bool Choose(std::string_view text);
};

// The entries "first" to "last" as decimal text.
std::vector<std::string> NumberEntries(int first, int last);

// How a key's stored text shows in its control.
enum class Shown {
  kOnWhenOne,      // a flag: on only when the text is exactly "1"
  kOffWhenZero,    // a flag: on unless the text is exactly "0" (missing: on)
  kOnWhenNonZero,  // a flag: on when the text is a number other than 0
  kText,           // the text unchanged; "" when missing
  kTextOr,         // the text; the fallback when missing or empty
  kEntry,          // the entry equal to the text; the fallback's entry when
                   // missing or empty; no entry for any other text
  kEntryOrOwn,     // the entry equal to the text; a text no entry equals
                   // becomes an entry of its own at the end
  kWholeNumberOr,  // a number: its whole-number text (halves to the even
                   // neighbour); otherwise the fallback
  kNumberOr,       // a number within 32 bits: it, rounded; otherwise the
                   // fallback
  kCountUpTo,      // a whole number from 0 to `max`; otherwise the fallback
};

// The control that shows a key on its form, which the form makes from the
// row: its kind, object name, caption and tool tip, and where it stands.
enum class ControlKind {
  kOwn,         // the form makes it itself and binds it to the row
  kCheckBox,    // a flag
  kTextBox,     // a text
  kList,        // a pick-only list
  kOptionPair,  // a flag as two options side by side
  kLabel,       // a text that is shown, never edited
};

struct ControlFace {
  const char* name = "";  // the object name
  const char* caption = "";
  const char* tip = "";  // "" sets none
};

struct ControlSpec {
  ControlKind kind = ControlKind::kOwn;
  ControlFace face;
  // An option pair: `face` at the place, `second` in the next column, and
  // which of the two stands for true.
  ControlFace second;
  bool second_is_on = false;
  // The cell of the form's grid `grid` it stands in, spanning rows and
  // columns; -1: the form places the control itself.
  int grid = -1;
  int row = 0, column = 0, row_span = 1, column_span = 1;
  // Labels in the cells just before and after it ("日報", "時").
  const char* before = nullptr;
  const char* after = nullptr;
};

template <typename State>
using KeyField =
    std::variant<bool State::*, std::string State::*, int32_t State::*, PickList State::*>;

template <typename State>
struct KeyRow {
  // The key in the catalogue: its section and name, and its initial value,
  // which the control shows where the stored text gives it none (the
  // fallback of the ways of showing above).
  const ConfigKey* config;
  // The key's name as the dialog has always spelled it, where that is not
  // the catalogue's: a file without the key gets this spelling.
  const char* spelled = nullptr;
  const char* label;  // what the form calls it; notices name the box so
  KeyField<State> field;
  Shown shown;
  int32_t max = 0;                           // kCountUpTo
  const char* written_when_empty = nullptr;  // in place of an empty text
  // A list that must hold a choice: the key is one a batch run cannot do
  // without, so an empty value is never written.
  bool choice_required = false;
  // The key is read only when this holds; otherwise its control is
  // emptied.
  bool (*read_when)(const State&) = nullptr;
  // What is written, when it is not the control's value as it stands.
  std::string (*written)(const State&) = nullptr;
  ControlSpec control;

  std::string_view Section() const { return config->section; }
  std::string_view Key() const { return spelled != nullptr ? spelled : config->key; }
  const char* Fallback() const { return config->initial != nullptr ? config->initial : ""; }
};

// The conversions of the rows, one per kind of control.
bool ShownFlag(Shown shown, const std::string& stored);
std::string ShownText(Shown shown, const std::string& stored, const char* fallback);
int32_t ShownNumber(Shown shown, const std::string& stored, const char* fallback, int32_t max);
void ShowEntry(PickList& list, Shown shown, const std::string& stored, const char* fallback);

// The notices of a registration that cannot be written as it stands. They
// name the box, never its text: a box may hold a password.
std::string LineBreakNotice(std::string_view label);
std::string NoChoiceNotice(std::string_view label);
// A key read whole whose text would not reach its readers whole: too
// long, or a character the file cannot hold (ConfigValueFault).
std::string WholeValueNotice(std::string_view label, size_t max_bytes);
// A line break (CR, LF) or NUL would end the line in the file and make
// what follows a key or section of its own.
bool HasLineBreak(std::string_view text);
// Keys that were not written, named as "[Section] Key".
std::string WriteFailedNotice(const std::vector<std::string>& keys);

inline constexpr char kAskRegister[] = "設定内容を登録します。よろしいですか？";

template <typename State>
void LoadKey(const KeyRow<State>& row, State& state, ConfigFile& file) {
  const bool read = row.read_when == nullptr || row.read_when(state);
  const std::string stored = read ? file.Read(row.Section(), row.Key()) : std::string();
  if (auto* flag = std::get_if<bool State::*>(&row.field)) {
    state.** flag = ShownFlag(row.shown, stored);
  } else if (auto* text = std::get_if<std::string State::*>(&row.field)) {
    state.** text = read ? ShownText(row.shown, stored, row.Fallback()) : std::string();
  } else if (auto* number = std::get_if<int32_t State::*>(&row.field)) {
    state.** number = ShownNumber(row.shown, stored, row.Fallback(), row.max);
  } else if (auto* list = std::get_if<PickList State::*>(&row.field)) {
    ShowEntry(state.**list, row.shown, stored, row.Fallback());
  }
}

template <typename State>
std::string WrittenText(const KeyRow<State>& row, const State& state) {
  if (row.written != nullptr) return row.written(state);
  if (auto* flag = std::get_if<bool State::*>(&row.field)) return state.**flag ? "1" : "0";
  if (auto* text = std::get_if<std::string State::*>(&row.field)) {
    const std::string& value = state.**text;
    if (value.empty() && row.written_when_empty != nullptr) return row.written_when_empty;
    return value;
  }
  if (auto* number = std::get_if<int32_t State::*>(&row.field)) {
    return std::to_string(state.**number);
  }
  return (state.*std::get<PickList State::*>(row.field)).Text();
}

// The notice that refuses a registration: for the first row, in table
// order, whose text holds a line break, or would not be read whole where
// its key is read whole, or whose list must hold a choice and holds none.
// Nothing when every row can be written.
template <typename State>
std::optional<std::string> RefusalOf(std::span<const KeyRow<State>> rows, const State& state) {
  for (const KeyRow<State>& row : rows) {
    const std::string text = WrittenText(row, state);
    if (HasLineBreak(text)) return LineBreakNotice(row.label);
    if (row.config->whole_up_to != 0 && !ConfigValueFault(*row.config, text).empty()) {
      return WholeValueNotice(row.label, row.config->whole_up_to);
    }
    if (auto* list = std::get_if<PickList State::*>(&row.field)) {
      if (row.choice_required && (state.**list).chosen < 0) return NoChoiceNotice(row.label);
    }
  }
  return std::nullopt;
}

// Refuses with a notice, as above; true when every row can be written.
template <typename State>
bool CheckKeys(std::span<const KeyRow<State>> rows, const State& state, MessageSeam& seam) {
  const std::optional<std::string> refusal = RefusalOf(rows, state);
  if (refusal) seam.Notice(*refusal, kNoticeTitle);
  return !refusal;
}

// Writes every row, in order, each key whether it changed or not, all as
// one write of the file. Keys that could not be written are told in one
// notice once all were tried, so the engineer never takes a registration
// for done that is not.
template <typename State>
void WriteKeys(std::span<const KeyRow<State>> rows, const State& state, ConfigFile& file,
               MessageSeam& seam) {
  std::vector<ConfigWrite> writes;
  for (const KeyRow<State>& row : rows) {
    writes.push_back({std::string(row.Section()), std::string(row.Key()), WrittenText(row, state)});
  }
  const std::vector<bool> written = file.WriteAll(writes);
  std::vector<std::string> failed;
  for (size_t i = 0; i < writes.size(); ++i) {
    if (i >= written.size() || !written[i]) {
      failed.push_back("[" + writes[i].section + "] " + writes[i].key);
    }
  }
  if (!failed.empty()) seam.Notice(WriteFailedNotice(failed), kNoticeTitle, MsgIcon::kExclamation);
}

// Reads the rows in the given order (every row once).
template <typename State>
void LoadKeys(std::span<const KeyRow<State>> rows, State& state, ConfigFile& file) {
  for (const KeyRow<State>& row : rows) LoadKey(row, state, file);
}

}  // namespace velmori

#endif  // VELMORI_SETTINGS_KEY_TABLE_H_
