#pragma once
// The list that shows curves in every stack dialog: one row per curve in the sorted order of
// the models, its name parts, source and type in columns as wide as their widest text (the
// tab stops of a tab-separated row), the curve attached to each row.
#include <QTreeWidget>

#include <span>
#include <vector>

#include "vesk32/stack/CurveStack.h"

namespace vesk {

class CStackListBox : public QTreeWidget {
  Q_OBJECT
 public:
  CStackListBox(bool multiSelect, QWidget* parent = nullptr);

  // Replaces the rows (no selection signal); with `selectFirst` the first row is selected.
  void Fill(const std::vector<StackListRow>& rows, bool selectFirst);
  void Fill(const std::vector<StackObject*>& curves, bool selectFirst);

  int RowCount() const { return topLevelItemCount(); }
  std::vector<bool> SelectedRows() const;
  void SetSelectedRows(const std::vector<bool>& selected);  // no selection signal
  // Selects the rows of `curves`, and only those (no selection signal).
  void SelectCurves(std::span<StackObject* const> curves);
  // The first selected row, or -1.
  int SelectedRow() const;
  void SelectRow(int row);  // no selection signal
  StackObject* CurveAt(int row) const;
  QString RowText(int row) const;  // the row's columns joined by tabs
};

}  // namespace vesk
