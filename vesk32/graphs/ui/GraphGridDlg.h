#pragma once
// "Graph Grid": a thin view of GraphGridDialogModel for a graph or the global defaults.
#include <QDialog>

#include "vesk32/graphs/GraphGridDialogModel.h"

class QButtonGroup;
class QCheckBox;

namespace vesk {

class CGridDialog : public QDialog {
  Q_OBJECT

 public:
  CGridDialog(GraphGridDialogModel& model, QWidget* parent = nullptr);
  void accept() override;

 private:
  GraphGridDialogModel& model_;
  QButtonGroup* style_ = nullptr;
  QCheckBox *front_ = nullptr, *majorX_ = nullptr, *minorX_ = nullptr, *majorY_ = nullptr, *minorY_ = nullptr;
};

}  // namespace vesk
