#ifndef VELMORI_SETTINGS_FORMS_KEY_CONTROLS_H_
#define VELMORI_SETTINGS_FORMS_KEY_CONTROLS_H_

// The controls of a dialog's key table, made from its rows: each row's
// control made and placed as the row says, what the controls show read
// into the state, the state shown in them, and the map of keys to
// controls, all from the one table.

#include <QWidget>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "settings/forms/settings_dialog.h"
#include "settings/key_table.h"

class QGridLayout;
class QLayout;

namespace velmori {

// A row's control; an option pair by its option for true, with the other.
struct MadeControl {
  QWidget* control = nullptr;
  QWidget* other = nullptr;
};

// Makes the control `spec` names; with `grid`, places it there with its
// labels before and after.
MadeControl MakeKeyControl(const ControlSpec& spec, QWidget* parent, QGridLayout* grid);

// What a control shows, by the kind of its value. A control that does not
// take the kind (a label, a swatch the form paints) is left alone, and so
// is the value read from it, but for a flag, which such a control clears.
// A number is a group of options by its first: the chosen option's id.
void ReadValue(const MadeControl& made, bool& on);
void ReadValue(const MadeControl& made, std::string& text);
void ReadValue(const MadeControl& made, int32_t& number);
void ReadValue(const MadeControl& made, PickList& list);
void ShowValue(const MadeControl& made, bool on);
void ShowValue(const MadeControl& made, const std::string& text);
void ShowValue(const MadeControl& made, int32_t number);
void ShowValue(const MadeControl& made, const PickList& list);

// Sets the order the tab key visits the controls in `layout` to the order
// they are laid out in: a row from the start, a column from the top, a
// grid row by row, a frame at its place with all it holds.
void TabInLayoutOrder(QLayout* layout);

template <typename State>
class FormKeys {
 public:
  explicit FormKeys(std::span<const KeyRow<State>> rows) : rows_(rows), made_(rows.size()) {}

  // Makes the control of every row that stands in `grid` and places it in
  // `layout`.
  void Place(int grid, QWidget* parent, QGridLayout* layout) {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].control.grid == grid)
        made_[i] = MakeKeyControl(rows_[i].control, parent, layout);
    }
  }
  // Makes the control of the row of `key`, which the form places itself.
  template <typename Widget = QWidget>
  Widget* Make(const ConfigKey& key, QWidget* parent) {
    made_[IndexOf(key)] = MakeKeyControl(rows_[IndexOf(key)].control, parent, nullptr);
    return Of<Widget>(key);
  }
  // A control the form made itself for the row of `key`.
  void Bind(const ConfigKey& key, QWidget* control) { made_[IndexOf(key)] = {control, nullptr}; }

  template <typename Widget = QWidget>
  Widget* Of(const ConfigKey& key) const {
    return static_cast<Widget*>(made_[IndexOf(key)].control);
  }

  void Read(State& state) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (made_[i].control == nullptr) continue;
      std::visit([&](auto field) { ReadValue(made_[i], state.*field); }, rows_[i].field);
    }
  }

  void Show(const State& state) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (made_[i].control == nullptr) continue;
      std::visit([&](auto field) { ShowValue(made_[i], state.*field); }, rows_[i].field);
    }
  }

  KeyControls Map() const {
    KeyControls map;
    for (size_t i = 0; i < rows_.size(); ++i) map.push_back({rows_[i].config, made_[i].control});
    return map;
  }

 private:
  size_t IndexOf(const ConfigKey& key) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].config == &key) return i;
    }
    throw std::logic_error("no row for [" + std::string(key.section) + "] " + std::string(key.key));
  }

  std::span<const KeyRow<State>> rows_;
  std::vector<MadeControl> made_;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_KEY_CONTROLS_H_
