/*
 * Builds the About dialog from the string-table title, the application version and the disk and
 * memory figures from SystemInfo. The figures are measured once, in the constructor. diskText and
 * memoryText read those labels back. The System info button searches PATH for the first listed
 * system monitor and starts it detached, warning when none is found or it cannot start.
 */
#include "vesk32/app/ui/AboutDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/Messenger.h"
#include "base/StringTable.h"
#include "vesk32/app/SystemInfo.h"

namespace vesk {

CAboutDlg::CAboutDlg(const QString& dataFolder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutDlg"));
  setWindowTitle(QStringLiteral("About VESK"));
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  // The title is converted with its explicit length, because a string_view need not end in a null.
  auto* name = new QLabel(
      QString::fromUtf8(LoadString(kIdsTitle).data(), qsizetype(LoadString(kIdsTitle).size())), this);
  auto* version = new QLabel(QStringLiteral("Version %1").arg(QApplication::applicationVersion()), this);
  std::string folder = dataFolder.toStdString();
  // One folder string feeds both the free-space query and the label, so the label names the file
  // system the figure belongs to. When the figure is unknown, the label gets the fallback text
  // instead.
  disk_ = new QLabel(QString::fromStdString(AboutDiskText(FreeDiskKB(folder), folder)), this);
  disk_->setObjectName(QStringLiteral("disk"));
  memory_ = new QLabel(QString::fromStdString(AboutMemoryText(PhysicalMemoryKB())), this);
  memory_->setObjectName(QStringLiteral("memory"));

  auto* texts = new QVBoxLayout;
  for (QLabel* l : {name, version, disk_, memory_}) texts->addWidget(l);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(texts, 1);

  // Only OK closes the dialog. The action-role button runs StartSystemInfo and leaves the dialog
  // open.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  QPushButton* sysInfo = buttons->addButton(tr("&System info"), QDialogButtonBox::ActionRole);
  connect(sysInfo, &QPushButton::clicked, this, &CAboutDlg::StartSystemInfo);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
}

QString CAboutDlg::diskText() const {
  return disk_->text();
}
QString CAboutDlg::memoryText() const {
  return memory_->text();
}

void CAboutDlg::StartSystemInfo() {
  std::string program = FindProgram(SystemInfoPrograms(), qEnvironmentVariable("PATH").toStdString());
  // No candidate on PATH and a failed detached start give the same warning. A started program runs
  // on independently of the dialog.
  if (program.empty() || !QProcess::startDetached(QString::fromStdString(program), {}))
    ShowText(kNoSystemInfoText, MessageIcon::Exclamation);
}

}  // namespace vesk
