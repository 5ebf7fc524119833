#pragma once
// The viewer's start-up: registration switches, one copy per user, the settings file, the
// main frame and the command line.
#include <QString>
#include <QStringList>

#include <functional>

#include <memory>

#include "vesk32/app/CommandLine.h"
#include "vesk32/app/SettingsStore.h"
#include "vesk32/app/ShellOpenRequest.h"
#include "vesk32/app/ViewerBackend.h"

namespace vesk {

class CMainFrame;
class CInstanceServer;

class CVesk32App {
 public:
  struct Options {
    QString instanceSocket;  // empty: InstanceSocketPath()
    QString settingsFile;    // empty: the program's settings file (VESK.INI)
    // Makes the backend of the frame; null: the stand-in.
    std::function<std::unique_ptr<ViewerBackend>()> makeBackend;
    // How long a second copy waits for the running copy's answer.
    int answerTimeoutMs = 30000;
  };

  CVesk32App(QStringList arguments, Options options);
  ~CVesk32App();

  // False ends the program at once (`exitCode` then says how).
  bool InitInstance();
  int exitCode() const { return exitCode_; }
  CMainFrame* frame() const { return frame_.get(); }
  const CommandLineAction& commandLine() const { return action_; }
  bool handedOver() const { return handedOver_; }

  // Takes one request that came through the instance socket: a file is checked and queued, and
  // opens once the viewer is free.
  ShellAnswer HandleShellRequest(const QString& request);

 private:
  bool Register(bool on);

  QStringList arguments_;
  Options options_;
  CommandLineAction action_;
  int exitCode_ = 0;
  bool handedOver_ = false;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<CInstanceServer> server_;
};

}  // namespace vesk
