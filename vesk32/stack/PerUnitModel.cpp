/*
 * Keeps a working copy of up to three per-unit bases, and the controls show one axis at a time.
 * Store writes the controls back into the current axis before any axis switch or Apply. Apply then
 * copies the whole working set into the selected curves.
 */
#include "vesk32/stack/PerUnitModel.h"

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/StringTable.h"
#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/UnitsModel.h"

namespace vesk {

PerUnitModel::PerUnitModel(CurveStack& stack) : list_(stack) {}

void PerUnitModel::SetSelected(std::vector<bool> selected) {
  list_.SetSelected(std::move(selected));
  const int first = list_.FirstSelected();
  // With nothing selected, the controls are disabled and emptied.
  if (first < 0) {
    enabled_ = false;
    items_.clear();
    currentAxis_ = 0;
    axisCount_ = 0;
    valueText.clear();
    perUnitize = false;
    return;
  }
  list_.KeepFirstType();
  Load(*list_.Rows()[std::size_t(first)].curve);
}

void PerUnitModel::Load(const StackObject& c) {
  // At most three axes are kept, the size of the working array. The Y axis starts as current when
  // there is more than one axis.
  axisCount_ = c.axisCount > 3 ? 3 : c.axisCount;
  for (std::uint32_t i = 0; i < axisCount_; ++i) working_[i] = c.bases[i];
  currentAxis_ = axisCount_ > 1 ? 1 : 0;
  items_ = AxisItemTexts(working_[0].labelId, axisCount_);
  enabled_ = axisCount_ > 0;
  Show();
}

void PerUnitModel::Show() {
  const PerUnitBase& b = working_[currentAxis_];
  valueText = FormatText("%.3g", b.baseValue);
  form = b.baseForm <= 2 ? b.baseForm : 0;
  perUnitize = b.enabled != 0;  // set after the text, so showing keeps the stored flag
}

void PerUnitModel::Store() {
  // Nothing is stored while the controls are disabled.
  if (!enabled_) return;
  PerUnitBase& b = working_[currentAxis_];
  b.enabled = perUnitize ? 1 : 0;
  b.baseValue = LeadingDouble(valueText);  // not a number reads as 0
  b.baseForm = std::uint16_t(form);
}

void PerUnitModel::EditValue(const std::string& text) {
  valueText = text;
  perUnitize = true;
}

void PerUnitModel::SelectAxis(int axis) {
  // Out-of-range axes and the current axis are ignored. Edits to the axis being left are stored
  // before the switch.
  if (!enabled_ || axis < 0 || axis >= int(axisCount_) || axis == currentAxis_) return;
  Store();
  currentAxis_ = axis;
  Show();
}

int PerUnitModel::Apply(const std::function<void(StackObject&)>& changed) {
  // Pending edits go into the working copy before it is copied out.
  Store();
  if (!list_.AnySelected()) {
    CurrentMessenger().Beep(0);
    return 0;
  }
  return list_.ForEachOfFirstType([&](StackObject& c) {
    for (std::uint32_t i = 0; i < axisCount_; ++i) c.bases[i] = working_[i];
    if (IsPlotableType(c.typeCode))
      if (auto* p = dynamic_cast<PlotableStackObject*>(&c)) p->ApplyUnitScales();
    if (changed) changed(c);
  });
}

}  // namespace vesk
