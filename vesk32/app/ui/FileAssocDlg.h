#pragma once
// File/Associations: "File Extension Associations", one check box per common extension of the
// formats this build reads, over the user's default applications (mimeapps.list). OK changes
// only what the user changed; Cancel nothing.
#include <QCheckBox>
#include <QDialog>
#include <QString>

#include <vector>

#include "vesk32/app/FileAssociations.h"

namespace vesk {

class CFileAssocDlg : public QDialog {
  Q_OBJECT
 public:
  CFileAssocDlg(const QString& mimeAppsPath, QWidget* parent);
  QCheckBox* checkBox(std::size_t row) const { return boxes_[row]; }
  void accept() override;

 private:
  std::string path_;
  FileAssocModel model_;
  std::vector<QCheckBox*> boxes_;
};

}  // namespace vesk
