#include "settings/forms/dialog_list.h"

#include "settings/forms/calc_form.h"
#include "settings/forms/collection_form.h"
#include "settings/forms/csv_output_form.h"
#include "settings/forms/data_clear_form.h"
#include "settings/forms/drive_choice_form.h"
#include "settings/forms/engineer_tools_form.h"
#include "settings/forms/heading_editor_form.h"
#include "settings/forms/initial_settings_form.h"
#include "settings/forms/layout_editor_form.h"
#include "settings/forms/print_pages_form.h"
#include "settings/forms/print_storage_form.h"
#include "settings/forms/seal_boxes_form.h"
#include "settings/forms/tag_editor_form.h"
#include "settings/forms/tag_list_form.h"

namespace velmori {
namespace {

// An entry whose load is given on the form's own type.
template <class Form, class Make, class Load>
DialogEntry Entry(const char* name, std::optional<MenuButton> button, Make make, Load load) {
  return {name, button,
          [make](const DialogContext& c) -> std::unique_ptr<QDialog> { return make(c); },
          [load](QDialog& dialog, const DialogContext& c) {
            return load(static_cast<Form&>(dialog), c);
          }};
}

// For the dialogs that load as they are made.
bool Nothing(QDialog&, const DialogContext&) { return true; }

std::vector<DialogEntry> MakeList() {
  return {
      Entry<InitialSettingsForm>(
          "initial settings", MenuButton::kInitialSettings,
          [](const DialogContext& c) {
            return std::make_unique<InitialSettingsForm>(c.session, c.seam, c.mode_registered,
                                                         c.parent);
          },
          [](InitialSettingsForm& form, const DialogContext&) {
            form.Load();
            return true;
          }),
      Entry<HeadingEditorForm>(
          "headings", MenuButton::kHeadings,
          [](const DialogContext& c) {
            return std::make_unique<HeadingEditorForm>(c.session, c.seam, c.parent);
          },
          [](HeadingEditorForm& form, const DialogContext&) { return form.Load(); }),
      Entry<TagEditorForm>(
          "tag master", MenuButton::kTagMaster,
          [](const DialogContext& c) {
            return std::make_unique<TagEditorForm>(c.session, c.seam, c.parent);
          },
          [](TagEditorForm& form, const DialogContext&) { return form.Load(); }),
      Entry<LayoutEditorForm>(
          "layout", MenuButton::kPageLayout,
          [](const DialogContext& c) {
            return std::make_unique<LayoutEditorForm>(c.session, c.seam, c.parent);
          },
          [](LayoutEditorForm& form, const DialogContext&) { return form.Load(); }),
      Entry<PrintStorageForm>(
          "maintenance", MenuButton::kMaintenance,
          [](const DialogContext& c) {
            return std::make_unique<PrintStorageForm>(c.session, c.seam, c.parent);
          },
          [](PrintStorageForm& form, const DialogContext& c) {
            form.Load(c.printers());
            return true;
          }),
      Entry<CollectionForm>(
          "collection", MenuButton::kCollection,
          [](const DialogContext& c) { return std::make_unique<CollectionForm>(c.seam, c.parent); },
          [](CollectionForm& form, const DialogContext&) {
            form.Load();
            return true;
          }),
      Entry<EngineerToolsForm>(
          "engineer tools", MenuButton::kEngineerTools,
          [](const DialogContext& c) {
            return std::make_unique<EngineerToolsForm>(c.session, c.seam, c.drives, c.parent);
          },
          Nothing),
      Entry<TagListForm>(
          "tag list", std::nullopt,
          [](const DialogContext& c) {
            return std::make_unique<TagListForm>(
                c.session, c.seam, [](const TagListRow&) {}, c.parent);
          },
          Nothing),
      Entry<CalcForm>(
          "formula", std::nullopt,
          [](const DialogContext& c) {
            return std::make_unique<CalcForm>(c.session, c.seam, c.parent);
          },
          Nothing),
      Entry<CsvOutputForm>(
          "csv", std::nullopt,
          [](const DialogContext& c) { return std::make_unique<CsvOutputForm>(c.seam, c.parent); },
          [](CsvOutputForm& form, const DialogContext&) {
            form.Load();
            return true;
          }),
      Entry<SealBoxesForm>(
          "seals", std::nullopt,
          [](const DialogContext& c) { return std::make_unique<SealBoxesForm>(c.seam, c.parent); },
          [](SealBoxesForm& form, const DialogContext&) {
            form.Load();
            return true;
          }),
      Entry<DataClearForm>(
          "data clear", std::nullopt,
          [](const DialogContext& c) {
            return std::make_unique<DataClearForm>(c.session, c.seam, c.parent);
          },
          Nothing),
      Entry<PrintPagesForm>(
          "print pages", std::nullopt,
          [](const DialogContext& c) {
            return std::make_unique<PrintPagesForm>(c.session, c.seam, c.parent);
          },
          [](PrintPagesForm& form, const DialogContext&) { return form.Load(); }),
      Entry<DriveChoiceForm>(
          "drive choice", std::nullopt,
          [](const DialogContext& c) {
            return std::make_unique<DriveChoiceForm>(c.session, c.seam, 1, c.drives(), c.parent);
          },
          Nothing),
  };
}

}  // namespace

const std::vector<DialogEntry>& SettingsDialogs() {
  static const std::vector<DialogEntry> list = MakeList();
  return list;
}

const DialogEntry* DialogOf(MenuButton button) {
  for (const DialogEntry& entry : SettingsDialogs()) {
    if (entry.button == button) return &entry;
  }
  return nullptr;
}

}  // namespace velmori
