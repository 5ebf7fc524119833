// vesk32: the multi-document viewer and calculator.
#include <QApplication>
#include <QTimer>

#include "vesk32/app/ui/Vesk32App.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VESK"));
  QApplication::setApplicationVersion(QStringLiteral("0.1.0"));
  QApplication::setDesktopFileName(QStringLiteral("vesk32"));
  vesk::CVesk32App vesk32(QApplication::arguments(), {});
  if (!vesk32.InitInstance()) return vesk32.exitCode();
  // The start-up benchmark: end once the main window is up and the event loop has run once.
  if (qEnvironmentVariableIsSet("VESK_QUIT_WHEN_SHOWN")) QTimer::singleShot(0, &app, &QApplication::quit);
  return QApplication::exec();
}
