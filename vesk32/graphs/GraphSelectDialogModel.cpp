/*
 * Filters the stack's list rows to curve types that can be graphed, keeps a parallel `selected`
 * vector, and maintains `selection` so that polar never coexists with a stacked layout or a log or
 * probability X axis. Open must run before the selection setters or Accept, because it fills rows_
 * and sizes `selected`. Accept gathers the checked curves in list order and refuses too many for
 * Stacked Graphs.
 */
#include "vesk32/graphs/GraphSelectDialogModel.h"

#include <algorithm>

#include "base/Messenger.h"
#include "base/StringTable.h"

namespace vesk {

namespace {
bool IsStacked(GraphLayout m) {
  // These are the layouts with several plot areas, for which polar is barred.
  return m == GraphLayout::StackedGraphs || m == GraphLayout::StackedAxes || m == GraphLayout::LeftRightAxes;
}
}  // namespace

GraphSelectDialogModel::GraphSelectDialogModel(const CurveStack& stack, const ScaleSettings& d)
    : stack_(stack) {
  // Nonzero record ints become the initial axis-kind flags.
  selection.polar = d.polar != 0;
  selection.xLog = d.logX != 0;
  selection.xProb = d.probX != 0;
  selection.yLog = d.logY != 0;
}

bool GraphSelectDialogModel::Open() {
  // Statistics curves cannot be graphed.
  static constexpr std::uint32_t kTypes[] = {kTypeWave,  kTypeSpectrum,    kTypeScan,
                                             kTypeTrend, kTypeProbability, kTypeHistogram,
                                             kTypeXY,    kTypeMagDur,      kTypeHist3D};
  rows_.clear();
  // Rows are moved out of the list StackListRows returns; rows whose typeCode is not in kTypes are
  // dropped.
  for (StackListRow& row : StackListRows(stack_))
    if (std::find(std::begin(kTypes), std::end(kTypes), row.curve->typeCode) != std::end(kTypes))
      rows_.push_back(std::move(row));
  // Every row starts unchecked, and `selected` is resized on each Open so its indices match rows_.
  selected.assign(rows_.size(), false);
  if (rows_.empty()) {
    MessageFromIds(-1, kIdsTitle, MessageIcon::Exclamation, MessageButtons::Ok, 2064);
    return false;
  }
  // Applies the rules to the defaults taken in the constructor, so a polar default clears log and
  // probability X.
  ApplyScaleRules();
  return true;
}

void GraphSelectDialogModel::SelectAll(bool on) {
  selected.assign(rows_.size(), on);
}

bool GraphSelectDialogModel::ModeEnabled(GraphLayout mode) const {
  return !(selection.polar && IsStacked(mode));
}

bool GraphSelectDialogModel::PolarEnabled() const {
  return !IsStacked(selection.layout);
}

void GraphSelectDialogModel::SetMode(GraphLayout mode) {
  // A stacked layout is refused while polar is on; otherwise choosing one clears polar.
  if (!ModeEnabled(mode)) return;
  selection.layout = mode;
  if (IsStacked(mode)) selection.polar = false;
}

void GraphSelectDialogModel::SetPolar(bool on) {
  // The box is greyed for the stacked modes; should it be checked anyway, the rules below move
  // the mode to Superimpose.
  selection.polar = on;
  ApplyScaleRules();
}

void GraphSelectDialogModel::SetXScale(int scale) {
  if (selection.polar && scale != 0) return;  // disabled while polar
  selection.xLog = scale == 1;
  selection.xProb = scale == 2;
  ApplyScaleRules();
}

void GraphSelectDialogModel::SetYLog(bool on) {
  selection.yLog = on;
  ApplyScaleRules();
}

void GraphSelectDialogModel::ApplyScaleRules() {
  // Only polar imposes restrictions; without it every layout and scale is allowed.
  if (!selection.polar) return;
  if (IsStacked(selection.layout)) selection.layout = GraphLayout::Superimpose;
  selection.xLog = selection.xProb = false;
}

bool GraphSelectDialogModel::Accept() {
  std::vector<StackObject*> chosen;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (i < selected.size() && selected[i]) chosen.push_back(rows_[i].curve);
  // Only Stacked Graphs has a limit: seven checked rows there are refused, while seven under
  // Superimpose pass.
  if (selection.layout == GraphLayout::StackedGraphs && chosen.size() > kMaxStacked) {
    MessageFromIds(-1, kIdsTitle, MessageIcon::Exclamation, MessageButtons::Ok, 2077);
    return false;
  }
  // `curves` changes only on success, so a refused OK leaves the previous choice.
  curves = std::move(chosen);
  return true;
}

}  // namespace vesk
