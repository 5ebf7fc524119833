/*
 * Declares CTextDialog, a QDialog that edits a GraphTextDialogModel held by reference. Its widgets
 * are filled from the model in the constructor and written back only in accept().
 */
#pragma once
// "Graph Text": a thin view of GraphTextDialogModel.
#include <QDialog>

#include "vesk32/graphs/GraphTextDialogModel.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace vesk {

class CTextDialog : public QDialog {
  Q_OBJECT

 public:
  CTextDialog(GraphTextDialogModel& model, QWidget* parent = nullptr);
  void accept() override;

 private:
  GraphTextDialogModel& model_;
  QLineEdit *title_ = nullptr, *xLabel_ = nullptr, *yLabel_ = nullptr;
  QButtonGroup *legend_ = nullptr, *subtitles_ = nullptr;
  QPlainTextEdit *legends_ = nullptr, *comments_ = nullptr;
  QCheckBox *useComments_ = nullptr, *useDataBlock_ = nullptr;
};

}  // namespace vesk
