#pragma once
// The multi-selection curve list shared by the units, base quantities and discard dialogs:
// every curve on the stack as a sorted row, and which rows are selected. The units and base
// dialogs work on curves of one type at a time: the first selected row fixes the type.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "vesk32/stack/CurveStack.h"

namespace vesk {

class CurvePickModel {
 public:
  explicit CurvePickModel(CurveStack& stack) : stack_(stack) { Refill(); }

  // Every curve, emptied first, nothing selected.
  void Refill();
  const std::vector<StackListRow>& Rows() const { return rows_; }
  const std::vector<bool>& Selected() const { return selected_; }
  bool AnySelected() const;
  void SelectAll(bool on);
  // Sets the selection as the list now shows it (sizes other than the row count are padded).
  void SetSelected(std::vector<bool> selected);
  // The first selected row, or -1.
  int FirstSelected() const;
  // Deselects every selected row whose type differs from the first selected one, with a beep
  // each; returns the rows deselected.
  std::vector<std::size_t> KeepFirstType();
  // The selected curves in list order.
  std::vector<StackObject*> Chosen() const;
  // Calls `fn` for each selected curve of the first selected curve's type; a curve of another
  // type is skipped and the first such shows message 2060. Returns the curves given to `fn`.
  int ForEachOfFirstType(const std::function<void(StackObject&)>& fn) const;
  // Discard: removes the selected curves from the stack (the documents that show them close
  // first) and refills the list. Returns the curves removed.
  int RemoveChosen();

  CurveStack& stack() const { return stack_; }

 private:
  CurveStack& stack_;
  std::vector<StackListRow> rows_;
  std::vector<bool> selected_;
};

}  // namespace vesk
