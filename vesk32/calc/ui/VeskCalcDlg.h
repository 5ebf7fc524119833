#pragma once
// "Vesk Calc": pick an operation, a first curve and, for two-operand operations, a second curve
// or a constant; name the result and press "Do". The dialog stays open for further results;
// the rules live in CalcModel.
#include <QDialog>

#include <vector>

#include "vesk32/calc/CalcModel.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vesk {

class CStackListBox;

class CVeskCalcDialog : public QDialog {
  Q_OBJECT
 public:
  CVeskCalcDialog(CurveStack& stack, QWidget* parent = nullptr, CalcOptions& options = ProgramCalcOptions());

  CalcModel& model() { return model_; }
  // Opens the option dialog of the selected operation (modal).
  void OnOptions();
  // Runs the operation with the wait cursor; true when a result was added.
  bool OnDo();
  // Exit: asks first when nothing was done.
  void reject() override;
  void accept() override { reject(); }

 private:
  void ReadEdits();
  void ShowState();
  void FillFirst();
  void FillSecond();

  CalcModel model_;
  CStackListBox* first_ = nullptr;
  CStackListBox* second_ = nullptr;
  QListWidget* operations_ = nullptr;
  QRadioButton* constant_ = nullptr;
  QRadioButton* curve_ = nullptr;
  QLineEdit* constantEdit_ = nullptr;
  QLineEdit* names_[4] = {};
  QLabel* type_ = nullptr;
  QPushButton* options_ = nullptr;
  QPushButton* do_ = nullptr;
  std::vector<StackObject*> shownSecond_;
};

}  // namespace vesk
