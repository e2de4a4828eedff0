#include "platform/qt/qt_message_seam.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testsupport/qt/application.h"

namespace velmori {
namespace {

namespace fs = std::filesystem;

// The save-file dialog on a file that exists: the file is chosen without
// a question, since the callers (a copy target, the server's master
// database) ask their own question, or none, once it is chosen.
TEST(QtMessageSeamTest, TheSaveDialogTakesAnExistingFileWithoutAQuestion) {
  TestApplication();
  const fs::path folder = fs::path(testing::TempDir()) / "qt-message-seam-save";
  fs::create_directories(folder);
  const fs::path existing = folder / "Velmori.mdb";
  std::ofstream(existing) << "x";

  bool asked = false;
  bool accepting = false;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(window);
      if (box == nullptr || !box->isVisible()) continue;
      asked = true;
      accepting = false;
      box->button(QMessageBox::Yes)->click();
      return;
    }
    QWidget* top = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QFileDialog*>(top)) {
      if (accepting) return;
      accepting = true;
      dialog->selectFile(QString::fromStdString(existing.string()));
      // Once this tick is over: a question asked meanwhile must meet the
      // next one.
      QTimer::singleShot(0, dialog, [dialog] {
        static_cast<QDialog*>(dialog)->accept();  // as its Save button does
      });
    }
  });
  driver.start(20);
  QtMessageSeam seam;
  const std::optional<std::string> chosen =
      seam.ChooseSaveFile("サーバーのDBを指定", existing.string(), "*.mdb");
  driver.stop();
  EXPECT_FALSE(asked);
  EXPECT_EQ(chosen, existing.string());
}

}  // namespace
}  // namespace velmori
