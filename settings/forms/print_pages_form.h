#ifndef VELMORI_SETTINGS_FORMS_PRINT_PAGES_FORM_H_
#define VELMORI_SETTINGS_FORMS_PRINT_PAGES_FORM_H_

// frmPageOut, the print page lists, on screen, thin over
// settings/print_pages.h.

#include <QDialog>
#include <functional>

#include "platform/message_seam.h"
#include "settings/print_pages.h"
#include "settings/session.h"

class QComboBox;
class QListWidget;

namespace velmori {

class PrintPagesForm : public QDialog {
 public:
  PrintPagesForm(SettingsSession& session, MessageSeam& seam, QWidget* parent = nullptr);
  ~PrintPagesForm() override;

  // Opens the master database and lists 日報. A database that cannot be
  // opened or read is told and the answer is false.
  bool Load();

  const PrintPagesState& state() const { return state_; }

 private:
  void Build();
  void ReadControls();
  void Render();
  void Handle(const std::function<void()>& handler);

  SettingsSession& session_;
  MessageSeam& seam_;
  PrintPagesState state_;
  QComboBox* kind_ = nullptr;
  QListWidget* registered_ = nullptr;
  QListWidget* out_ = nullptr;
};

}  // namespace velmori

#endif  // VELMORI_SETTINGS_FORMS_PRINT_PAGES_FORM_H_
