#pragma once
// The calculator's option dialogs, opened by "Options..": each edits one program-wide parameter
// block through its model, writes it back on OK (when the model accepts the entries) and leaves
// it unchanged on Cancel. Small siblings, kept together.
#include <QDialog>

#include <vector>

#include "vesk32/calc/OptionModels.h"

class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace vesk {

// Shared layout: a form of labelled edits and radio groups over OK/Cancel.
class COptionDialog : public QDialog {
  Q_OBJECT
 public:
  explicit COptionDialog(const QString& title, QWidget* parent);

 protected:
  QLineEdit* AddEdit(int id, const QString& label);
  QButtonGroup* AddRadios(const QString& title, std::initializer_list<std::pair<int, const char*>> radios);
  static void SetText(QLineEdit* e, const std::string& s);
  static std::string Text(const QLineEdit* e);
  static void Check(QButtonGroup* g, int id);
  // The unit beside each edit and whether the edit applies, as the model says now.
  void RefreshFields();
  virtual OptionField FieldOf(int /*id*/) const { return {}; }
  QFormLayout* form_ = nullptr;

 private:
  struct Field {
    int id;
    QLineEdit* edit;
    QLabel* unit;
  };
  std::vector<Field> fields_;
};

// "Fourier Transform Parameters" (also the window of "Window Function").
class CFFTParamsDialog : public COptionDialog {
  Q_OBJECT
 public:
  CFFTParamsDialog(FFTParams& params, QWidget* parent = nullptr);
  void accept() override;
  OptionField FieldOf(int id) const override { return model_.Field(id); }

 private:
  void Show();
  FFTParams& params_;
  FFTOptionsModel model_;
  QButtonGroup *type_, *window_;
  QLineEdit *step_, *item_, *fundamental_, *start_, *cycles_;
};

// "Discrete Fourier Transform".
class CDFTParamsDialog : public COptionDialog {
  Q_OBJECT
 public:
  CDFTParamsDialog(DFTParams& params, QWidget* parent = nullptr);
  void accept() override;
  OptionField FieldOf(int id) const override { return model_.Field(id); }

 private:
  void Show();
  DFTParams& params_;
  DFTOptionsModel model_;
  QButtonGroup *type_, *window_;
  QLineEdit *step_, *item_, *fundamental_, *start_, *cycles_, *lastHarmonic_;
  QCheckBox* auto_;
};

// "IDFT Options".
class CIDFTParamsDialog : public COptionDialog {
  Q_OBJECT
 public:
  CIDFTParamsDialog(IDFTParams& params, QWidget* parent = nullptr);
  void accept() override;
  OptionField FieldOf(int id) const override { return model_.Field(id); }

 private:
  IDFTParams& params_;
  IDFTOptionsModel model_;
  QButtonGroup* series_;
  QLineEdit* cycles_;
};

// "Filter Parameters".
class CFilterParamsDialog : public COptionDialog {
  Q_OBJECT
 public:
  CFilterParamsDialog(FilterParams& params, QWidget* parent = nullptr);
  void accept() override;
  OptionField FieldOf(int id) const override { return model_.Field(id); }

 private:
  FilterParams& params_;
  FilterOptionsModel model_;
  QButtonGroup* type_;
  QLineEdit *f1_, *f2_, *sections_;
};

// "Time Shift Parameters".
class CTimeShiftDialog : public COptionDialog {
  Q_OBJECT
 public:
  CTimeShiftDialog(TimeShiftParams& params, QWidget* parent = nullptr);
  void accept() override;
  OptionField FieldOf(int id) const override { return model_.Field(id); }

 private:
  TimeShiftParams& params_;
  TimeShiftOptionsModel model_;
  QLineEdit* shift_;
};

// "Sampling Parameters".
class CSamplingDialog : public COptionDialog {
  Q_OBJECT
 public:
  CSamplingDialog(SamplingParams& params, QWidget* parent = nullptr);
  void accept() override;
  OptionField FieldOf(int id) const override { return model_.Field(id); }

 private:
  void Show();
  SamplingParams& params_;
  SamplingOptionsModel model_;
  QButtonGroup *range_, *spacing_;
  QLineEdit *start_, *stop_, *spacingEdit_;
};

// "Statistics Parameters": the histogram's discretization increment.
class CBinSizeDialog : public COptionDialog {
  Q_OBJECT
 public:
  CBinSizeDialog(ProbDistParams& params, QWidget* parent = nullptr);
  void accept() override;
  OptionField FieldOf(int id) const override { return model_.Field(id); }

 private:
  ProbDistParams& params_;
  ProbDistOptionsModel model_;
  QLineEdit* increment_;
};

}  // namespace vesk
