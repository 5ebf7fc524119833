// tabulon: converts columns of text/CSV into one PQDIF file.
//
// With `--config CFG -o OUT.pqd INPUT...` it converts without a window: the messages the dialog
// would show go to stderr, and the exit code says what happened (0 every input converted, 1 the
// file was written but inputs were skipped, 2 nothing was written).
#include <QApplication>
#include <QDialog>
#include <QIcon>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tabulon/Conversion.h"
#include "tabulon/ConverterConfig.h"
#include "tabulon/ConverterMessages.h"

namespace {

constexpr const char* kUsage = "usage: tabulon --config CFG -o OUT.pqd INPUT...\n";

bool WantsHeadless(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--config") || !std::strncmp(a, "--config=", 9) || !std::strcmp(a, "-o") ||
        !std::strcmp(a, "--help") || !std::strcmp(a, "-h"))
      return true;
  }
  return false;
}

int RunHeadless(int argc, char** argv) {
  std::string configPath, output;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--config" || a == "-o") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tabulon: %s needs a value\n%s", a.c_str(), kUsage);
        return 2;
      }
      (a == "-o" ? output : configPath) = argv[++i];
    } else if (a.rfind("--config=", 0) == 0) {
      configPath = a.substr(9);
    } else if (a == "--") {
      for (++i; i < argc; ++i) inputs.emplace_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "tabulon: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      inputs.push_back(a);
    }
  }
  if (configPath.empty()) {
    std::fprintf(stderr, "tabulon: --config CFG is required\n%s", kUsage);
    return 2;
  }

  vesk::ConverterMessageLog messages(/*echoToStderr=*/true);
  vesk::ConverterConfig config;
  std::string error;
  if (!vesk::LoadConverterConfig(configPath, config, error)) {
    messages.Message(vesk::kConverterCaption, error, vesk::MessageIcon::Exclamation,
                     vesk::MessageButtons::Ok);
    return 2;
  }
  vesk::ConversionResult r = vesk::RunConversion(config, inputs, output, messages);
  if (!r.written) return 2;
  return r.failedInputs > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("tabulon %s\n", VESK_VERSION);
    return 0;
  }
  // Decided before any Qt object exists, so that batch runs need no display.
  if (WantsHeadless(argc, argv)) return RunHeadless(argc, argv);

  QApplication app(argc, argv);
  // QApplication has set the process locale from the environment. Our numbers never depend on it
  // (base/Numbers.h); the C library's number format goes back to "C" so that third-party code in
  // the process cannot write or read "0,5" either.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("tabulon");
  QApplication::setDesktopFileName(QStringLiteral("tabulon"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tabulon.svg")));
  QDialog dialog;
  dialog.setWindowTitle("tabulon");
  dialog.show();
  return QApplication::exec();
}
