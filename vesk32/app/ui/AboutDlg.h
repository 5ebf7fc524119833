#pragma once
// "About VESK": name, version, free disk space of the data folder and memory of this machine.
#include <QDialog>
#include <QString>

class QLabel;

namespace vesk {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  CAboutDlg(const QString& dataFolder, QWidget* parent);
  QString diskText() const;
  QString memoryText() const;

 private:
  void StartSystemInfo();
  QLabel* disk_ = nullptr;
  QLabel* memory_ = nullptr;
};

}  // namespace vesk
