#pragma once
// The "X vs Y Type Data Units" dialog without widgets: a working copy of the axis units of the
// first selected curve, edited axis by axis, and Apply, which copies it into every selected
// curve of that type and rescales their display.
//
//   UnitsModel m(stack);
//   m.SetSelected({true});          // loads the curve; a spectrum shows its Y axis first
//   m.SelectPrefix(kPrefixKilo);    // SampleLabel() "Voltage (kV)", MultiplierText() "1e+03"
//   m.Apply(changed);               // changed(curve) for every curve that took the units
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/CurvePickModel.h"

namespace vesk {

// The texts of the axis list for a curve: ids L .. L + axisCount - 1 (L the X base's label id).
std::vector<std::string> AxisItemTexts(std::uint16_t firstLabelId, std::uint32_t axisCount);

class UnitsModel {
 public:
  explicit UnitsModel(CurveStack& stack);

  CurvePickModel& list() { return list_; }
  // Selection change in the stack list: curves of another type than the first are deselected
  // (with a beep); the first selected curve is loaded. With nothing selected the controls are
  // disabled and the current axis's quantity cleared.
  void SetSelected(std::vector<bool> selected);

  // The quantity texts 2121..2145 (list index i is quantity 2121 + i).
  static std::vector<std::string> UnitTexts();

  bool ControlsEnabled() const { return enabled_; }
  std::uint32_t AxisCount() const { return axisCount_; }
  int CurrentAxis() const { return currentAxis_; }
  const std::vector<std::string>& ItemTexts() const { return items_; }
  const AxisUnit& Working(int axis) const { return working_[axis]; }

  // What the controls show for the current axis (empty texts and -1 when it has no quantity).
  std::string SampleLabel() const;
  std::string MultiplierText() const;
  int UnitIndex() const;        // index in UnitTexts(), or -1
  int PrefixCode() const;       // 2..9, or 0 when nothing is shown

  void SelectUnit(int index);             // quantity 2121 + index
  void SelectItem(int axis);              // makes another axis current
  void SelectPrefix(std::uint16_t code);  // 2..9

  // Copies the working units into every selected curve of the first selected curve's type
  // (message 2060 once for others) and rescales them; `changed` is told of each. A beep and
  // nothing else with nothing selected. Returns the curves changed.
  int Apply(const std::function<void(StackObject&)>& changed = {});

 private:
  void Load(const StackObject& c);

  CurvePickModel list_;
  AxisUnit working_[3];
  std::uint32_t axisCount_ = 0;
  int currentAxis_ = 0;
  bool enabled_ = false;
  std::vector<std::string> items_;
};

}  // namespace vesk
