#pragma once
// "Plot Quantity Select" and "Re-select Items to Plot": thin views of their models.
#include <QDialog>

#include "vesk32/graphs/GraphSelectDialogModel.h"
#include "vesk32/graphs/ReselectDialogModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;

namespace vesk {

class CGraphSelectDialog : public QDialog {
  Q_OBJECT

 public:
  // The model must have been opened (it has rows).
  CGraphSelectDialog(GraphSelectDialogModel& model, QWidget* parent = nullptr);
  void accept() override;

 private:
  void Push();
  GraphSelectDialogModel& model_;
  QListWidget* list_ = nullptr;
  QRadioButton* modes_[5] = {};
  QComboBox *xQuantity_ = nullptr, *yQuantity_ = nullptr;
  QLabel *xLabel_ = nullptr, *yLabel_ = nullptr;
  QCheckBox* polar_ = nullptr;
  QRadioButton *xLinear_ = nullptr, *xLog_ = nullptr, *xProb_ = nullptr, *yLinear_ = nullptr, *yLog_ = nullptr;
  bool pushing_ = false;
};

class CReselectDialog : public QDialog {
  Q_OBJECT

 public:
  CReselectDialog(ReselectDialogModel& model, QWidget* parent = nullptr);
  void accept() override;

 private:
  void FillGraphList();
  ReselectDialogModel& model_;
  QListWidget *stackList_ = nullptr, *graphList_ = nullptr;
};

}  // namespace vesk
