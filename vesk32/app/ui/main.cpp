// vesk32: the multi-document viewer and calculator.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "vesk32/app/ui/Vesk32App.h"

int main(int argc, char** argv) {
  // Answered before any window exists, so that it works without a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vesk32 %s\n", VESK_VERSION);
    return 0;
  }
  QApplication app(argc, argv);
  // QApplication has set the process locale from the environment. Our numbers never depend on it
  // (base/Numbers.h); the C library's number format goes back to "C" so that third-party code in
  // the process cannot write or read "0,5" either.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("VESK"));
  QApplication::setApplicationVersion(QStringLiteral(VESK_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("vesk32"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vesk32.svg")));
  vesk::CVesk32App vesk32(QApplication::arguments(), {});
  if (!vesk32.InitInstance()) return vesk32.exitCode();
  // The start-up benchmark: end once the main window is up and the event loop has run once.
  if (qEnvironmentVariableIsSet("VESK_QUIT_WHEN_SHOWN")) QTimer::singleShot(0, &app, &QApplication::quit);
  return QApplication::exec();
}
