#pragma once
// The "Plot Quantity Select" dialog without a window: the curves offered, the arrangement of
// several curves, the quantity on each axis, the axis kinds, and the rules that keep them
// consistent (a polar grid only for one plot area; no log or probability angle axis).
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/PreferenceSettings.h"
#include "vesk32/stack/CurveStack.h"

namespace vesk {

class GraphSelectDialogModel {
 public:
  static constexpr std::size_t kMaxStacked = 6;
  static constexpr std::array<std::string_view, 5> kQuantityNames = {"Baseline", "Magnitude", "Phase", "Real",
                                                                     "Imaginary"};

  // The axis kinds start from the graph defaults.
  GraphSelectDialogModel(const CurveStack& stack, const ScaleSettings& defaults);

  // Lists the curves that can be graphed; none: message 2064 and false (the dialog closes).
  bool Open();
  const std::vector<StackListRow>& rows() const { return rows_; }
  std::vector<bool> selected;  // one per row

  void SelectAll(bool on);
  void SetMode(GraphLayout mode);
  void SetPolar(bool on);
  void SetXScale(int scale);  // 0 linear, 1 log, 2 probability
  void SetYLog(bool on);
  void SetXQuantityText(std::string_view text) { selection.xQuantity = PlotQuantityFromText(text); }
  void SetYQuantityText(std::string_view text) { selection.yQuantity = PlotQuantityFromText(text); }

  bool ModeEnabled(GraphLayout mode) const;
  bool PolarEnabled() const;
  bool XLogEnabled() const { return !selection.polar; }
  bool XProbEnabled() const { return !selection.polar; }
  std::string_view XLabel() const { return selection.polar ? "Th:" : "X:"; }
  std::string_view YLabel() const { return selection.polar ? "R:" : "Y:"; }

  // OK: more than six rows for Stacked Graphs shows message 2077 and returns false (the dialog
  // stays open); otherwise the selected curves go into `selection` and it returns true.
  bool Accept();

  GraphSelection selection;
  std::vector<StackObject*> curves;  // the chosen curves in list order (after Accept)

 private:
  void ApplyScaleRules();
  const CurveStack& stack_;
  std::vector<StackListRow> rows_;
};

}  // namespace vesk
