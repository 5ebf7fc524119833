/*
 * Shows one check box per association row, ticked from the user's mimeapps list as read when the
 * dialog is built. On OK, the ticks go back into the model, the list is read from disk afresh, the
 * model applies the choices to that fresh copy, and the copy is saved. Cancel writes nothing.
 * Index i of boxes_ always matches model row i, which accept relies on.
 */
#include "vesk32/app/ui/FileAssocDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "base/Messenger.h"
#include "vesk32/app/DesktopIntegration.h"
#include "vesk32/readers/FileFormat.h"

namespace vesk {

CFileAssocDlg::CFileAssocDlg(const QString& mimeAppsPath, QWidget* parent)
    : QDialog(parent), path_(mimeAppsPath.toStdString()), model_(FormatAssociationRows()) {
  setObjectName(QStringLiteral("FileAssocDlg"));
  setWindowTitle(
      QString::fromUtf8(FileAssocModel::kCaption.data(), qsizetype(FileAssocModel::kCaption.size())));
  MimeAppsList list;
  // The model is opened against this first read, so the boxes start from what the file said then.
  list.Load(path_);  // unreadable: every box unchecked
  model_.Open(list, kDesktopId);

  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QString::fromUtf8(FileAssocModel::kIntro.data(), qsizetype(FileAssocModel::kIntro.size())), this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  for (std::size_t i = 0; i < model_.size(); ++i) {
    const AssociationRow& row = model_.rows()[i];
    auto* box = new QCheckBox(QString::fromStdString(row.caption), this);
    // Each box's object name carries its row's check-box id, for example "check" followed by the
    // id.
    box->setObjectName(QStringLiteral("check%1").arg(row.checkBoxId));
    box->setChecked(model_.checked(i));
    layout->addWidget(box);
    boxes_.push_back(box);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CFileAssocDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void CFileAssocDlg::accept() {
  for (std::size_t i = 0; i < boxes_.size(); ++i) model_.setChecked(i, boxes_[i]->isChecked());
  // The dialog closes before the file is touched, so a read or save failure is reported after it
  // has gone.
  QDialog::accept();
  // Read the file again: another program may have changed it while the dialog was open.
  MimeAppsList list;
  // A file that cannot be read now is not overwritten, and the choices are dropped with a message.
  if (!list.Load(path_)) {
    ShowText("The file associations could not be read: " + path_);
    return;
  }
  // When Apply returns false, nothing is saved and nothing is shown.
  if (!model_.Apply(list, kDesktopId)) return;
  std::string error;
  // The save's error text is appended to the message, so the user sees why it failed.
  if (!list.Save(path_, &error)) ShowText("The file associations could not be saved. " + error);
}

}  // namespace vesk
