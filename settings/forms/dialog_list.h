#ifndef VELMORI_SETTINGS_FORMS_DIALOG_LIST_H_
#define VELMORI_SETTINGS_FORMS_DIALOG_LIST_H_

// Every dialog of 設定 that is made from a DialogContext, in one list: the
// menu opens its own from it, a dialog opens those over it from it, and the
// tests walk all of them, so such a dialog is added here and nowhere else.
// The page layout editor's operation and row dialogs (frmJyoho2, frmSonyu)
// are the editor's own and not listed: each is made with what the editor
// holds (its page, the operation, the master database) and answers it (the
// outcome, the row operation chosen), which a DialogContext does not carry
// and OpenDialog does not hand back.

#include <memory>
#include <optional>
#include <span>

#include "settings/forms/settings_dialog.h"
#include "settings/menu.h"

namespace velmori {

enum class DialogKind {
  kInitialSettings,
  kHeadings,
  kTagMaster,
  kLayout,
  kMaintenance,
  kCollection,
  kEngineerTools,
  kTagList,
  kFormula,
  kCsvOutput,
  kSealBoxes,
  kDataClear,
  kPrintPages,
  kDriveChoice,
};

// Each listed dialog's maker, in its form's source; nothing else makes a
// listed dialog.
std::unique_ptr<SettingsDialog> MakeInitialSettingsForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakeHeadingEditorForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakeTagEditorForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakeLayoutEditorForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakePrintStorageForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakeCollectionForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakeEngineerToolsForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakeTagListForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakeCalcForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakeCsvOutputForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakeSealBoxesForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakeDataClearForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakePrintPagesForm(const DialogContext& context);
std::unique_ptr<SettingsDialog> MakeDriveChoiceForm(const DialogContext& context);

struct DialogEntry {
  const char* name;  // for the tests' messages
  DialogKind kind;
  // The menu's button that opens it; none for a dialog another one opens.
  std::optional<MenuButton> button;
  std::unique_ptr<SettingsDialog> (*make)(const DialogContext& context);
};

std::span<const DialogEntry> SettingsDialogs();

// The entry of a menu button; null for 終了.
const DialogEntry* DialogOf(MenuButton button);

// Makes the dialog, loads it and, when it loaded, shows it modally over
// `context.parent` until it closes.
void OpenDialog(const DialogEntry& entry, const DialogContext& context);
void OpenDialog(DialogKind kind, const DialogContext& context);

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_DIALOG_LIST_H_
