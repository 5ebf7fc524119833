/*
 * Runs the viewer's start-up. InitInstance turns the arguments into one command-line action and
 * acts on the registration switches, which end the program. Otherwise it tries to pass the request
 * to a copy already listening on the instance socket, and ends when one is reached. Only a first
 * copy loads the settings, builds and shows the main frame, and starts the instance server. The
 * server's requests reach the frame's shell-request queue through HandleShellRequest. A false
 * return from InitInstance means the caller should end with exitCode().
 */
#include "vesk32/app/ui/Vesk32App.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

#include "base/DateTimeText.h"
#include "vesk32/app/DataFolder.h"
#include "vesk32/app/DesktopIntegration.h"
#include "vesk32/app/IniSettingsStore.h"
#include "vesk32/app/ShellOpenRequest.h"
#include "vesk32/app/StartupAbout.h"
#include "vesk32/app/ui/MainFrame.h"
#include "vesk32/app/ui/ShellRequestDispatcher.h"
#include "vesk32/app/ui/SingleInstance.h"
#include "vesk32/calc/Fourier.h"
#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/PreferencesModel.h"
#include "vesk32/readers/FileFormat.h"
#include "vesk32/stack/stats/ToleranceCurves.h"

namespace vesk {

CVesk32App::CVesk32App(QStringList arguments, Options options)
    : arguments_(std::move(arguments)), options_(std::move(options)) {}

CVesk32App::~CVesk32App() {
  // The server goes first: its callback reaches the frame through HandleShellRequest, so it must
  // not outlive the frame.
  server_.reset();
  frame_.reset();
}

bool CVesk32App::Register(bool on) {
  std::string dataHome = UserDataHome();
  std::string error;
  bool ok = on ? WriteDesktopIntegration(dataHome, QCoreApplication::applicationFilePath().toStdString(),
                                         FormatMimeTypes(), &error)
               : RemoveDesktopIntegration(dataHome);
  if (!ok) {
    // Only WriteDesktopIntegration fills `error`, so a failed removal always prints the general
    // message.
    std::fprintf(stderr, "vesk32: %s\n",
                 error.empty() ? "the desktop integration could not be removed" : error.c_str());
    return false;
  }
  // Refresh the desktop's caches when its tools are installed; they are optional.
  QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
  if (!mimeTool.isEmpty()) QProcess::execute(mimeTool, {QString::fromStdString(dataHome + "/mime")});
  QString desktopTool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (!desktopTool.isEmpty())
    QProcess::execute(desktopTool, {QString::fromStdString(dataHome + "/applications")});
  return true;
}

bool CVesk32App::InitInstance() {
  std::vector<std::string> args;
  // Argument 0 is the program itself and is left out.
  for (qsizetype i = 1; i < arguments_.size(); ++i) args.push_back(arguments_[i].toStdString());
  action_ = ClassifyCommandLine(RawCommandLine(args));
  // Relative paths mean the folder the user started us from, not the data folder we move to.
  if (!action_.path.empty()) action_.path = AbsolutePath(action_.path, QDir::currentPath().toStdString());

  // Registering works also while another copy runs.
  if (action_.kind == CommandLineKind::Register || action_.kind == CommandLineKind::Unregister) {
    exitCode_ = Register(action_.kind == CommandLineKind::Register) ? 0 : 1;
    // Registration never builds a frame; false ends the program with 0 on success or 1 on failure.
    return false;
  }

  QString socketPath = options_.instanceSocket.isEmpty() ? InstanceSocketPath() : options_.instanceSocket;
  QString request =
      action_.path.empty() ? QString() : QString::fromStdString(MakeShellOpenRequest(action_.path));
  HandOverResult handOver = HandOverToRunningInstance(socketPath, request, 3000, options_.answerTimeoutMs);
  // Reached means another copy took the request; this copy exits with 0 unless that copy refused
  // it.
  if (handOver.reached) {
    handedOver_ = true;
    exitCode_ = 0;
    if (!handOver.answered) {
      // The request is with the running copy; it is read once that copy's work lets it.
      std::fprintf(stderr,
                   "vesk32: the running viewer did not answer within %d s; it takes the request when it is free\n",
                   options_.answerTimeoutMs / 1000);
    } else if (!handOver.answer.accepted) {
      std::string shown = action_.path;
      for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
      std::fprintf(
          stderr, "vesk32: %s: %s\n", shown.empty() ? "request" : shown.c_str(),
          handOver.answer.reason.empty() ? "refused by the running viewer" : handOver.answer.reason.c_str());
      exitCode_ = 1;
    }
    return false;
  }

  std::filesystem::path ini = options_.settingsFile.isEmpty()
                                  ? IniStore::DefaultPath()
                                  : std::filesystem::path(options_.settingsFile.toStdString());
  settings_ = std::make_unique<IniSettingsStore>(ini);
  ApplyStartDirectory(*settings_, WorkingFolder::System());
  // The viewer shows dates in the preferred form; ISO 8601 unless the user chose otherwise.
  SetProgramDateStyle(DateStyleFromName(ProgramPreferences().DateFormat, DateStyle::Iso));
  // Magnitude-duration graphs draw the equipment tolerance curves the preferences choose.
  GraphDocument::SetBackgroundProvider(MakeToleranceBackground);

  // A null factory passes a null backend to the frame.
  frame_ = std::make_unique<CMainFrame>(*settings_, options_.makeBackend ? options_.makeBackend() : nullptr);
  frame_->RestoreWindowLayout();
  frame_->show();

  // The server starts only after frame_ is set, but HandleShellRequest still answers "not ready"
  // when the frame is absent.
  server_ = std::make_unique<CInstanceServer>([this](const QString& r) { return HandleShellRequest(r); });
  // A failed Listen is only reported: the viewer runs on, and later copies cannot hand their
  // requests to it.
  if (!server_->Listen(socketPath))
    std::fprintf(stderr, "vesk32: cannot listen on %s: %s\n", qPrintable(socketPath),
                 qPrintable(server_->errorString()));

  switch (action_.kind) {
    case CommandLineKind::PasteClipboard:
      // The zero-delay timer runs the command once the event loop starts, after InitInstance has
      // returned. With the frame as context object, the call is dropped if the frame is destroyed
      // first.
      QTimer::singleShot(0, frame_.get(), [f = frame_.get()] { f->RunCommand(520); });
      break;
    case CommandLineKind::Macro:
    case CommandLineKind::DataFile:
      frame_->OpenFromCommandLine(QString::fromStdString(action_.path));
      break;
    default:
      break;
  }
  // TakeStartupAbout is only consulted when the command line asked for the about box.
  if (action_.showAbout && TakeStartupAbout(*settings_)) frame_->ShowAbout();
  return true;
}

ShellAnswer CVesk32App::HandleShellRequest(const QString& request) {
  // Refuses with a reason rather than queueing when there is no frame.
  if (!frame_) return {false, "the viewer is not ready"};
  return frame_->shellRequests().Submit(request);
}

}  // namespace vesk
