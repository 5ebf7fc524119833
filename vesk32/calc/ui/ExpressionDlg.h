#pragma once
// "Expression Evaluator": a curve from a formula in x over a range, of a chosen type; the
// dialog keeps the last settings for the run and stays open after "Do".
#include <QDialog>

#include "vesk32/calc/ExpressionModel.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vesk {

class CExpressionDlg : public QDialog {
  Q_OBJECT
 public:
  CExpressionDlg(CurveStack& stack, QWidget* parent = nullptr,
                 ExpressionSettings& settings = ProgramExpressionSettings(),
                 ExpressionEngine* engine = &ProgramExpressionEngine());

  ExpressionModel& model() { return model_; }
  // Reads the edits, runs the model and shows the range it used; true when a curve was added.
  bool OnDo();

 private:
  void ShowChoices();
  void ShowEdits();

  ExpressionModel model_;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* expr1_ = nullptr;
  QPlainTextEdit* expr2_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QLineEdit *xmin_ = nullptr, *xmax_ = nullptr, *step_ = nullptr, *points_ = nullptr;
  QButtonGroup *spacing_ = nullptr, *type_ = nullptr, *complex_ = nullptr, *phase_ = nullptr;
};

}  // namespace vesk
