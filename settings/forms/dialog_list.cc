/*
 * Lists every dialog made from a DialogContext with its kind, its menu button if any and its
 * maker, and opens a dialog by entry or by kind. OpenDialog makes the dialog, shows it modally
 * only if Load succeeds, and destroys it when the modal loop ends.
 */
#include "settings/forms/dialog_list.h"

namespace velmori {
namespace {

using enum DialogKind;

// Entries without a menu button are opened by kind from other dialogs.
constexpr DialogEntry kDialogs[] = {
    {"initial settings", kInitialSettings, MenuButton::kInitialSettings, MakeInitialSettingsForm},
    {"headings", kHeadings, MenuButton::kHeadings, MakeHeadingEditorForm},
    {"tag master", kTagMaster, MenuButton::kTagMaster, MakeTagEditorForm},
    {"layout", kLayout, MenuButton::kPageLayout, MakeLayoutEditorForm},
    {"maintenance", kMaintenance, MenuButton::kMaintenance, MakePrintStorageForm},
    {"collection", kCollection, MenuButton::kCollection, MakeCollectionForm},
    {"engineer tools", kEngineerTools, MenuButton::kEngineerTools, MakeEngineerToolsForm},
    {"tag list", kTagList, std::nullopt, MakeTagListForm},
    {"formula", kFormula, std::nullopt, MakeCalcForm},
    {"csv", kCsvOutput, std::nullopt, MakeCsvOutputForm},
    {"seals", kSealBoxes, std::nullopt, MakeSealBoxesForm},
    {"data clear", kDataClear, std::nullopt, MakeDataClearForm},
    {"print pages", kPrintPages, std::nullopt, MakePrintPagesForm},
    {"drive choice", kDriveChoice, std::nullopt, MakeDriveChoiceForm},
};

}  // namespace

std::span<const DialogEntry> SettingsDialogs() { return kDialogs; }

const DialogEntry* DialogOf(MenuButton button) {
  for (const DialogEntry& entry : kDialogs) {
    // An empty optional never equals a button, so only the first seven entries can match.
    if (entry.button == button) return &entry;
  }
  return nullptr;
}

void OpenDialog(const DialogEntry& entry, const DialogContext& context) {
  std::unique_ptr<SettingsDialog> dialog = entry.make(context);
  // A failed Load leaves the dialog unshown; either way the unique_ptr deletes it on return.
  if (dialog->Load()) dialog->exec();
}

void OpenDialog(DialogKind kind, const DialogContext& context) {
  for (const DialogEntry& entry : kDialogs) {
    // A kind not in the list opens nothing.
    if (entry.kind == kind) return OpenDialog(entry, context);
  }
}

}  // namespace velmori
