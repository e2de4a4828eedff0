#include "platform/qt/qt_control_map.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace velmori {
namespace {

void AppendControl(std::string& text, const std::string& caption, const QWidget& w) {
  const QPoint at = w.mapToGlobal(QPoint(0, 0));
  text += caption + '\t' + w.objectName().toStdString() + '\t' + std::to_string(at.x()) + '\t' +
          std::to_string(at.y()) + '\t' + std::to_string(w.width()) + '\t' +
          std::to_string(w.height()) + '\n';
}

class ControlMapWriter : public QObject {
 public:
  ControlMapWriter(std::filesystem::path file, QObject* parent)
      : QObject(parent), file_(std::move(file)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
        if (watched->isWidgetType() && !pending_) {
          // Once the event loop is back: a window's controls are placed
          // after its own show.
          pending_ = true;
          QTimer::singleShot(0, this, [this] { Write(); });
        }
        break;
      default: break;
    }
    return false;
  }

 private:
  void Write() {
    pending_ = false;
    // Replaced whole, so a reader never meets half a map.
    std::filesystem::path part = file_;
    part += ".part";
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out << ControlMapText();
      if (!out) {
        std::fprintf(stderr, "control map: cannot write %s\n", part.c_str());
        return;
      }
    }
    std::error_code ec;
    std::filesystem::rename(part, file_, ec);
    if (ec) std::fprintf(stderr, "control map: %s: %s\n", file_.c_str(), ec.message().c_str());
  }

  std::filesystem::path file_;
  bool pending_ = false;
};

}  // namespace

std::string ControlMapText() {
  std::string text;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    const std::string caption = window->windowTitle().toStdString();
    if (!window->objectName().isEmpty()) AppendControl(text, caption, *window);
    for (QWidget* w : window->findChildren<QWidget*>()) {
      // A dialog's controls are its own, not those of the window it is over.
      if (w->window() != window || !w->isVisible() || w->objectName().isEmpty() ||
          w->objectName().startsWith(QLatin1String("qt_"))) {
        continue;
      }
      AppendControl(text, caption, *w);
    }
  }
  return text;
}

void KeepControlMapWhenAsked() {
  const char* file = std::getenv("VELMORI_CONTROL_MAP");
  if (file == nullptr || *file == '\0' || qApp == nullptr) return;
  qApp->installEventFilter(new ControlMapWriter(file, qApp));
  // A text cursor that stays: the same window makes the same picture.
  QApplication::setCursorFlashTime(0);
}

}  // namespace velmori
