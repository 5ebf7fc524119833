// File/Build SOS File...: the studies to combine, the file to write, then the build itself in
// the core (vesk32/readers/SosBuilder).
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>
#include <QStringList>

#include <string>
#include <vector>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "base/StringTable.h"
#include "vesk32/app/ui/ViewerCommands.h"
#include "vesk32/app/ui/WaitCursor.h"
#include "vesk32/readers/SosBuilder.h"

namespace vesk {

namespace {

// "Description|pattern|" from the string table as a dialog's "Description (pattern)".
QString DialogFilter(unsigned id) {
  const QStringList parts = QString::fromStdString(std::string(LoadString(id))).split(QLatin1Char('|'));
  return parts.size() >= 2 ? QStringLiteral("%1 (%2)").arg(parts[0], parts[1]) : parts.value(0);
}

void Complain(unsigned textId, const char* argument = nullptr) {
  MessageFromIds(0, kIdsTitle, MessageIcon::Exclamation, MessageButtons::Ok, textId, argument);
}

}  // namespace

void RunBuildSosCommand(QWidget* frame, const std::string& startFolder) {
  QFileDialog open(frame, QObject::tr("Open"),
                   startFolder.empty() ? QDir::currentPath() : QString::fromStdString(startFolder));
  open.setObjectName(QStringLiteral("buildSosOpenDialog"));
  open.setAcceptMode(QFileDialog::AcceptOpen);
  open.setFileMode(QFileDialog::ExistingFiles);
  open.setNameFilter(DialogFilter(2422));
  if (open.exec() != QDialog::Accepted || open.selectedFiles().isEmpty()) return Complain(2067);
  std::vector<std::string> studies;
  for (const QString& f : open.selectedFiles()) studies.push_back(f.toStdString());
  const QString studyFolder = QFileInfo(open.selectedFiles().front()).absolutePath();

  QFileDialog save(frame, QObject::tr("Save As"), studyFolder);
  save.setObjectName(QStringLiteral("buildSosSaveDialog"));
  save.setAcceptMode(QFileDialog::AcceptSave);
  save.setFileMode(QFileDialog::AnyFile);
  save.setNameFilter(DialogFilter(2423));
  save.setDefaultSuffix(QStringLiteral("sos"));  // the overwrite prompt then asks about the file written
  if (save.exec() != QDialog::Accepted || save.selectedFiles().isEmpty()) return Complain(2068);
  // The file is written where the save dialog confirmed it, with the extension ".sos"; a name the
  // dialog did not ask about (another extension typed) is asked about here.
  const std::string chosen = save.selectedFiles().front().toStdString();
  const std::string out = ReplaceExtension(chosen, ".sos");
  const std::string name(PathFileName(out));
  if (out != chosen && QFileInfo::exists(QString::fromStdString(out)) &&
      CurrentMessenger().Message(LoadString(kIdsTitle), name + " already exists.\nDo you want to replace it?",
                                 MessageIcon::Exclamation, MessageButtons::YesNo) != MessageResult::Yes)
    return;

  bool built = false;
  {
    WaitCursor wait;
    built = BuildSosFile(out, studies);
  }
  if (!built) {
    Complain(2014, name.c_str());
    return;
  }
  // The build itself is silent: say where the file went, so that it can be opened next.
  if (auto* main = qobject_cast<QMainWindow*>(frame))
    main->statusBar()->showMessage(QStringLiteral("Built %1 from %2 %3.")
                                       .arg(QString::fromStdString(out))
                                       .arg(studies.size())
                                       .arg(studies.size() == 1 ? "study" : "studies"),
                                   10000);
}

}  // namespace vesk
