#pragma once
// Helpers shared by the widget tests: dialogs answered from inside their own event loop, and
// small files written for a test.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <fstream>
#include <functional>
#include <string>

namespace vesk::uitest {

// Runs `action` on the first visible top-level widget of type T once it shows (inside its
// event loop). The action must close the dialog.
template <typename T>
void WhenShown(std::function<void(T*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<T*>(w);
      if (!d || !d->isVisible()) continue;
      timer->stop();
      timer->deleteLater();
      action(d);
      return;
    }
  });
  timer->start();
}

inline void Write(const std::string& path, const std::string& text) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace vesk::uitest
