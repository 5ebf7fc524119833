#pragma once
// "Preferences": the options of new graphs, tables and exports, the metafile size and the
// default colours, edited on a copy; OK checks the ranges and writes the copy back.
#include <QDialog>

#include "vesk32/graphs/PreferencesModel.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vesk {

class CPreferencesDialog : public QDialog {
  Q_OBJECT
 public:
  // `prefs` is written only when OK is accepted.
  CPreferencesDialog(PreferenceSettings& prefs, QWidget* parent = nullptr);

  PreferencesModel& model() { return model_; }
  // The colour chooser for the selected item (the "Change..." button and a double click).
  void ChangeColor();
  void accept() override;

 private:
  void ReadControls();
  void ShowSize();
  void ShowSwatch();

  PreferenceSettings& prefs_;
  PreferencesModel model_;
  QCheckBox *datablock_, *comments_, *legend_, *filter_, *lineStyles_, *even_, *nullGap_, *dateExport_;
  QCheckBox *spectrumFit_, *unitAxes_;
  QCheckBox* graphAfterLoading_;
  QCheckBox *proposeNames_, *openOnLastType_, *aboutAtStart_;
  QComboBox *palette_, *dateFormat_;
  QLineEdit *wmfX_, *wmfY_, *baseFrequency_, *highest_;
  QLabel *xLabel_, *yLabel_;
  QButtonGroup *sizeUnit_, *magDur_;
  QListWidget* colors_;
  QPushButton* swatch_;
};

}  // namespace vesk
