#pragma once
// "Graph Scale": a thin view of GraphScaleDialogModel for a graph or the global defaults.
#include <QDialog>

#include "vesk32/graphs/GraphScaleDialogModel.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace vesk {

class CScaleDialog : public QDialog {
  Q_OBJECT

 public:
  CScaleDialog(GraphScaleDialogModel& model, QWidget* parent = nullptr);
  GraphScaleDialogModel& model() { return model_; }

  void accept() override;  // validates; an invalid field keeps the dialog open

 private:
  struct AxisControls {
    QGroupBox* group = nullptr;
    QCheckBox *autoscale = nullptr, *symmetric = nullptr, *zero = nullptr;
    QLineEdit *minimum = nullptr, *maximum = nullptr, *grid = nullptr, *tics = nullptr;
    QLineEdit *dataMin = nullptr, *dataMax = nullptr;
  };
  AxisControls MakeAxis(const char* name, GraphScaleDialogModel::AxisFields& f);
  void Pull();
  void Push();

  GraphScaleDialogModel& model_;
  AxisControls x_, y_;
  QRadioButton *xLinear_ = nullptr, *xLog_ = nullptr, *xProb_ = nullptr;
  QRadioButton *yLinear_ = nullptr, *yLog_ = nullptr;
  QCheckBox* polar_ = nullptr;
  bool pushing_ = false;
};

}  // namespace vesk
