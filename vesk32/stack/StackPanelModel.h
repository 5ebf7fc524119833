#pragma once
// The stack panel without widgets: one row per curve on the stack with its name, type, unit,
// points and source file, sorted by any column, and the selected curves. The panel stays open
// beside the documents and follows the stack: Refresh keeps the sort and the selection of the
// curves that are still there.
//
//   StackPanelModel m;
//   m.Refresh(stack);                          // rows in stack order
//   m.SortBy(StackColumn::Points, false);      // largest first; ties keep stack order
//   m.SetSelectedRows({0, 2});
//   for (StackObject* c : m.SelectedCurves()) ...   // in row order
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vesk32/stack/CurveStack.h"

namespace vesk {

enum class StackColumn { Name = 0, Type, Unit, Points, Source };
inline constexpr int kStackColumnCount = 5;

struct StackPanelRow {
  StackObject* curve = nullptr;
  std::size_t stackIndex = 0;
  std::uint32_t typeCode = 0;
  std::string name;  // short name with the third name part: "1_A-Va (ccbm)"
  std::string type;  // "WAVE", "SPEC", ...
  std::string unit;  // of the values (Y): "kV", "A", "pu"; empty when the curve has none
  std::size_t points = 0;
  std::string source;  // the file's name, or the source ("DERIVED") of a curve made here
  std::string path;    // the file's full path (empty for curves made here)
};

class StackPanelModel {
 public:
  static std::string_view ColumnTitle(StackColumn column);

  // Rows from the stack again. The sort stays; the selection keeps the curves still on the stack.
  void Refresh(const CurveStack& stack);
  // The stack revision of the last Refresh (the panel refreshes only when the stack moved on).
  std::uint64_t Revision() const { return revision_; }
  bool IsCurrent(const CurveStack& stack) const { return refreshed_ && revision_ == stack.revision(); }

  std::size_t RowCount() const { return rows_.size(); }
  const StackPanelRow& Row(std::size_t row) const { return rows_[row]; }
  std::string CellText(std::size_t row, StackColumn column) const;
  // The row that shows `curve`, or -1.
  int RowOf(const StackObject* curve) const;

  // Sorted by `column` (names and texts without regard to case, digits by value; points by
  // number); equal cells keep stack order. Unsorted() goes back to stack order.
  void SortBy(StackColumn column, bool ascending);
  void Unsorted();
  bool IsSorted() const { return sorted_; }
  StackColumn SortColumn() const { return column_; }
  bool SortAscending() const { return ascending_; }

  // --- selection ---------------------------------------------------------------------------
  // Rows outside the list are ignored.
  void SetSelectedRows(std::span<const std::size_t> rows);
  void SelectCurves(std::span<StackObject* const> curves);
  bool IsSelected(std::size_t row) const;
  std::vector<std::size_t> SelectedRows() const;
  // The selected curves in row order.
  std::vector<StackObject*> SelectedCurves() const;

  // What the panel's context menu offers for the selection. Graph and export need a curve that
  // can be drawn; units, per-unit bases and discard need any curve.
  struct Actions {
    bool graph = false, units = false, perUnit = false, discard = false, exportCurves = false;
  };
  Actions EnabledActions() const;

 private:
  void Order();

  std::vector<StackPanelRow> rows_;
  std::vector<bool> selected_;
  std::uint64_t revision_ = 0;
  bool refreshed_ = false;
  bool sorted_ = false;
  StackColumn column_ = StackColumn::Name;
  bool ascending_ = true;
};

// Compares texts as people read lists of channel names: without regard to case, and runs of
// digits by their value ("I2" before "I10"). Negative, zero or positive.
int CompareNatural(std::string_view a, std::string_view b);

// The curves of a graph after `added` were dropped on it (or double-clicked): the curves it
// shows, then each added curve that can be drawn and is not shown yet, in the order given.
std::vector<StackObject*> CurvesWithAdded(std::span<StackObject* const> shown,
                                          std::span<StackObject* const> added);

}  // namespace vesk
