#include "vesk32/graphs/GraphSelectDialogModel.h"

#include <algorithm>

#include "resources/StringTable.h"
#include "vesk32/stack/Messenger.h"

namespace vesk {

int GraphSelectDialogModel::QuantityFromText(std::string_view text) {
  for (int code = 1; code <= 4; ++code)
    if (text.find(kQuantityNames[code]) != std::string_view::npos) return code;
  return 0;
}

std::string_view GraphSelectDialogModel::QuantityText(int code) {
  return code >= 1 && code <= 4 ? kQuantityNames[code] : kQuantityNames[0];
}

GraphSelectDialogModel::GraphSelectDialogModel(const CurveStack& stack, const ScaleSettings& d) : stack_(stack) {
  selection.polar = d.polar != 0;
  selection.xLog = d.logX != 0;
  selection.xProb = d.probX != 0;
  selection.yLog = d.logY != 0;
}

bool GraphSelectDialogModel::Open() {
  // Statistics curves cannot be graphed.
  static constexpr std::uint32_t kTypes[] = {kTypeWave,      kTypeSpectrum, kTypeScan,   kTypeTrend, kTypeProbability,
                                             kTypeHistogram, kTypeXY,       kTypeMagDur, kTypeHist3D};
  rows_.clear();
  for (StackListRow& row : StackListRows(stack_))
    if (std::find(std::begin(kTypes), std::end(kTypes), row.curve->typeCode) != std::end(kTypes))
      rows_.push_back(std::move(row));
  selected.assign(rows_.size(), false);
  if (rows_.empty()) {
    MessageFromIds(-1, kIdsTitle, MessageIcon::Exclamation, MessageButtons::Ok, 2064);
    return false;
  }
  ApplyScaleRules();
  return true;
}

void GraphSelectDialogModel::SelectAll(bool on) { selected.assign(rows_.size(), on); }

bool GraphSelectDialogModel::ModeEnabled(int mode) const {
  return !(selection.polar && mode >= kStackedGraphs && mode <= kLeftRightAxes);
}

bool GraphSelectDialogModel::PolarEnabled() const {
  return selection.multipleMode == kSuperimpose || selection.multipleMode == kAutoCreate;
}

void GraphSelectDialogModel::SetMode(int mode) {
  if (mode < kSuperimpose || mode > kAutoCreate || !ModeEnabled(mode)) return;
  selection.multipleMode = mode;
  if (mode >= kStackedGraphs && mode <= kLeftRightAxes) selection.polar = false;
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
  if (!selection.polar) return;
  if (selection.multipleMode >= kStackedGraphs && selection.multipleMode <= kLeftRightAxes)
    selection.multipleMode = kSuperimpose;
  selection.xLog = selection.xProb = false;
}

bool GraphSelectDialogModel::Accept() {
  std::vector<StackObject*> curves;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (i < selected.size() && selected[i]) curves.push_back(rows_[i].curve);
  if (selection.multipleMode == kStackedGraphs && curves.size() > kMaxStacked) {
    MessageFromIds(-1, kIdsTitle, MessageIcon::Exclamation, MessageButtons::Ok, 2077);
    return false;
  }
  selection.curves = std::move(curves);
  return true;
}

}  // namespace vesk
