/*
 * Edits axis units for the curves picked in a CurvePickModel. SetSelected loads the first selected
 * curve's units into a working copy of up to three axes. The getters and Select calls read and
 * change only the current axis. Apply writes the working copy into each selected curve of the
 * first curve's type. While no curve is loaded, each getter returns empty and each setter does
 * nothing.
 */
#include "vesk32/stack/UnitsModel.h"

#include "base/Messenger.h"
#include "base/StringTable.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {

std::vector<std::string> AxisItemTexts(std::uint16_t firstLabelId, std::uint32_t axisCount) {
  // A curve whose bases were never labelled counts as an ordinary X/Y/Z curve.
  const unsigned first = firstLabelId ? firstLabelId : kBaseLabelX;
  std::vector<std::string> out;
  // A curve with more than three axes still gets three texts, ids first to first + 2, matching the
  // three slots of working_.
  for (std::uint32_t i = 0; i < axisCount && i < 3; ++i) out.emplace_back(LoadString(first + i));
  return out;
}

UnitsModel::UnitsModel(CurveStack& stack) : list_(stack) {}

std::vector<std::string> UnitsModel::UnitTexts() {
  std::vector<std::string> out;
  for (unsigned id = kQtyFirst; id <= kQtyLast; ++id) out.emplace_back(LoadString(id));
  return out;
}

void UnitsModel::SetSelected(std::vector<bool> selected) {
  list_.SetSelected(std::move(selected));
  const int first = list_.FirstSelected();
  if (first < 0) {
    enabled_ = false;
    // With the quantity cleared, SampleLabel and MultiplierText are empty and UnitIndex is -1.
    working_[currentAxis_].quantityId = 0;
    return;
  }
  // Curves of other types are deselected before loading, so Apply touches only curves of the
  // loaded curve's type.
  list_.KeepFirstType();
  Load(*list_.Rows()[std::size_t(first)].curve);
}

void UnitsModel::Load(const StackObject& c) {
  // Clamped to three because working_ holds three axes.
  axisCount_ = c.axisCount > 3 ? 3 : c.axisCount;
  for (std::uint32_t i = 0; i < axisCount_; ++i) working_[i] = c.units[i];
  // With two or more axes, Y (axis 1) is the current axis first.
  currentAxis_ = axisCount_ > 1 ? 1 : 0;
  items_ = AxisItemTexts(c.bases[0].labelId, axisCount_);
  enabled_ = true;
}

std::string UnitsModel::SampleLabel() const {
  const AxisUnit& u = working_[currentAxis_];
  if (!enabled_ || u.quantityId == 0) return {};
  const QuantityText q = QuantityTextOf(u.quantityId);
  // "Phase,Degrees" has no abbreviation: the unit name stands in for it.
  const std::string& unit = q.abbreviation.empty() ? q.unitName : q.abbreviation;
  // The prefix is one character or none: prefix 'k' on a quantity named Voltage with abbreviation
  // V gives "Voltage (kV)".
  return q.name + " (" + std::string(u.prefix, u.prefix[0] ? 1 : 0) + unit + ")";
}

std::string UnitsModel::MultiplierText() const {
  const AxisUnit& u = working_[currentAxis_];
  if (!enabled_ || u.quantityId == 0) return {};
  return FormatText("%.3g", u.multiplier);
}

int UnitsModel::UnitIndex() const {
  const AxisUnit& u = working_[currentAxis_];
  if (!enabled_ || u.quantityId < kQtyFirst || u.quantityId > kQtyLast) return -1;
  return int(u.quantityId - kQtyFirst);
}

int UnitsModel::PrefixCode() const {
  const AxisUnit& u = working_[currentAxis_];
  if (!enabled_ || u.quantityId == 0) return 0;
  return AxisUnit::NormalCode(u.prefixCode);
}

void UnitsModel::SelectUnit(int index) {
  if (!enabled_ || index < 0 || index > int(kQtyLast - kQtyFirst)) return;
  const auto id = std::uint16_t(kQtyFirst + index);
  if (id != working_[currentAxis_].quantityId) working_[currentAxis_].quantityId = id;
}

void UnitsModel::SelectItem(int axis) {
  if (!enabled_ || axis < 0 || axis >= int(axisCount_)) return;
  currentAxis_ = axis;
}

void UnitsModel::SelectPrefix(std::uint16_t code) {
  if (!enabled_ || code < kPrefixPico || code > kPrefixGiga) return;
  AxisUnit& u = working_[currentAxis_];
  if (code != u.prefixCode) u.SetPrefixCode(code);
}

int UnitsModel::Apply(const std::function<void(StackObject&)>& changed) {
  if (!list_.AnySelected()) {
    CurrentMessenger().Beep(0);
    return 0;
  }
  return list_.ForEachOfFirstType([&](StackObject& c) {
    // Only the loaded axes are copied; any further units of the curve stay as they were.
    for (std::uint32_t i = 0; i < axisCount_; ++i) c.units[i] = working_[i];
    // Rescaling runs before changed is called, so the callback sees the new display scales.
    if (IsPlotableType(c.typeCode))
      if (auto* p = dynamic_cast<PlotableStackObject*>(&c)) p->ApplyUnitScales();
    if (changed) changed(c);
  });
}

}  // namespace vesk
