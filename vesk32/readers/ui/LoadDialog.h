#pragma once
// Every reader's load dialog: a thin view over its LoadDialogModel. Quantity lists are item
// views with grey conflict rows, each list with its own All/None when there are several, "&All"
// and "&None" for every list, the information fields, the header text and the point range with
// times updated while typing; for harmonic simulation results the source mode, the fundamental
// and the solution box beside the lists. It works on a copy and writes it back on OK.
#include <QDialog>

#include <array>
#include <vector>

#include "vesk32/readers/LoadDialogModel.h"

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTreeView;
class QItemSelection;

namespace vesk {

class CLoadDialog : public QDialog {
  Q_OBJECT
 public:
  CLoadDialog(LoadDialogModel& model, QWidget* parent = nullptr);
  ~CLoadDialog() override;

  // Shows the dialog modally over `parent`; true on OK (the model then holds the choice).
  static bool Run(LoadDialogModel& model, QWidget* parent);

  const LoadDialogModel& working() const { return work_; }
  std::size_t listCount() const { return views_.size(); }
  QTreeView* listView(std::size_t k) const { return views_.at(k); }
  QPushButton* okButton() const { return ok_; }
  QPushButton* allButton() const { return all_; }
  QPushButton* noneButton() const { return none_; }
  QLineEdit* fromEdit() const { return from_; }
  QLineEdit* toEdit() const { return to_; }
  QLabel* fromTimeLabel() const { return fromTime_; }
  QLabel* toTimeLabel() const { return toTime_; }
  // The harmonic options (null without them): the source modes in SourceMode order, "Use
  // Calculated" and "Replace Calculated", the magnitude, angle and frequency edits, the box.
  QRadioButton* modeButton(SourceMode mode) const { return modes_[std::size_t(mode)]; }
  QRadioButton* useCalculatedButton() const { return useCalculated_; }
  QRadioButton* replaceCalculatedButton() const { return replaceCalculated_; }
  QLineEdit* fundamentalEdit(std::size_t k) const { return fundamental_[k]; }
  QCheckBox* solutionBox() const { return solution_; }
  // A list's own All and second button ("None" or "Base"); null when the list has none.
  QPushButton* listAllButton(std::size_t list) const;
  QPushButton* listNoneButton(std::size_t list) const;

  // Selects or clears one row as a click would (a grey row beeps and stays unselected).
  void SetRowSelected(std::size_t list, std::size_t row, bool on);

 public slots:
  void accept() override;

 private:
  void OnSelectionChanged(std::size_t list, const QItemSelection& selected, const QItemSelection& deselected);
  void SyncViewFromModel(std::size_t list);
  void UpdateRangeTimes();
  void UpdateButtons();
  void AddHarmonicOptions(QBoxLayout* top);
  void UpdateFundamentalEdits();

  LoadDialogModel& target_;
  LoadDialogModel work_;
  std::vector<QTreeView*> views_;
  std::vector<QStandardItemModel*> models_;
  std::vector<QPushButton*> listButtons_;  // per-list All and None, enabled only with rows
  QPushButton* ok_ = nullptr;
  QPushButton* all_ = nullptr;
  QPushButton* none_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QLabel* fromTime_ = nullptr;
  QLabel* toTime_ = nullptr;
  std::array<QRadioButton*, 3> modes_{};
  QRadioButton* useCalculated_ = nullptr;
  QRadioButton* replaceCalculated_ = nullptr;
  std::array<QLineEdit*, 3> fundamental_{};  // magnitude, angle, frequency
  QCheckBox* solution_ = nullptr;
  bool syncing_ = false;
};

}  // namespace vesk
