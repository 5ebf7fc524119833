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

#include "base/CommandLineOptions.h"
#include "tabulon/Conversion.h"
#include "tabulon/ConverterConfig.h"
#include "tabulon/ConverterMessages.h"

namespace {

constexpr vesk::OptionSpec kOptions[] = {
    {"--config", "", "CFG", "the converter configuration to follow", vesk::kRequired},
    {"--output", "-o", "OUT", "the PQDIF file to write (lower-cased; \".pqd\" added unless it ends so)"},
};

constexpr vesk::CommandSpec kCommand{
    .name = "tabulon",
    .operands = "INPUT",
    .minOperands = 0,
    .maxOperands = -1,
    .synopsis = "--config CFG -o OUT.pqd INPUT...",
    .summary =
        "Converts text/CSV files into one PQDIF file without a window; messages go to stderr. Exit code\n"
        "0: every input converted; 1: the file was written but some inputs were skipped; 2: nothing\n"
        "was written. Without arguments tabulon opens its window.",
    .options = kOptions};

bool WantsHeadless(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--config") || !std::strncmp(a, "--config=", 9) || !std::strcmp(a, "-o") ||
        !std::strcmp(a, "--output") || !std::strncmp(a, "--output=", 9) || !std::strcmp(a, "--help") ||
        !std::strcmp(a, "-h"))
      return true;
  }
  return false;
}

int RunHeadless(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  vesk::ParsedCommandLine cl;
  if (auto reason = vesk::ParseCommandLine(kCommand, args, cl)) {
    std::fprintf(stderr, "tabulon: %s\n", reason->c_str());
    return 2;
  }
  if (cl.help) {
    const std::string help = vesk::CommandHelp(kCommand);
    std::fwrite(help.data(), 1, help.size(), stdout);
    return 0;
  }
  const std::string configPath = *cl.Value("--config");
  const std::string output = cl.Value("--output") ? *cl.Value("--output") : std::string();
  const std::vector<std::string>& inputs = cl.operands;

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
