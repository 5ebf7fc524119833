#pragma once
// The "Set Per-Unit Base Quantities" dialog without widgets: a working copy of the per-unit
// bases of the first selected curve, the controls of the current axis (check box, base value
// text, base form), and Apply, which copies the bases into every selected curve of that type.
//
//   PerUnitModel m(stack);
//   m.SetSelected({true});        // loads the curve (the Y axis first when it has one)
//   m.EditValue("230");           // typing a value turns "Per Unitize" on
//   m.SetForm(1);                 // sqrt(2)
//   m.Apply(changed);
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vesk32/stack/CurvePickModel.h"
#include "vesk32/stack/PerUnitBase.h"

namespace vesk {

class PerUnitModel {
 public:
  explicit PerUnitModel(CurveStack& stack);

  CurvePickModel& list() { return list_; }
  // As in the units dialog; with nothing selected every control is disabled and emptied.
  void SetSelected(std::vector<bool> selected);

  bool ControlsEnabled() const { return enabled_; }
  std::uint32_t AxisCount() const { return axisCount_; }
  int CurrentAxis() const { return currentAxis_; }
  const std::vector<std::string>& AxisTexts() const { return items_; }
  const PerUnitBase& Working(int axis) const { return working_[axis]; }

  // The controls of the current axis.
  bool perUnitize = false;
  std::string valueText;
  int form = 0;  // 0 "1.0", 1 "sqrt(2)", 2 "sqrt(2)/sqrt(3)"

  // An edit of the base value text checks "Per Unitize".
  void EditValue(const std::string& text);
  void SetForm(int f) { form = (f >= 0 && f <= 2) ? f : 0; }
  // Stores the controls into the current axis, then shows `axis`.
  void SelectAxis(int axis);
  // Stores the controls, then copies the working bases into every selected curve of the first
  // selected curve's type (message 2060 once for others), rescaling plotable ones. A beep and
  // nothing else with nothing selected. Returns the curves changed.
  int Apply(const std::function<void(StackObject&)>& changed = {});

 private:
  void Load(const StackObject& c);
  void Show();
  void Store();

  CurvePickModel list_;
  PerUnitBase working_[3];
  std::uint32_t axisCount_ = 0;
  int currentAxis_ = 1;
  bool enabled_ = false;
  std::vector<std::string> items_;
};

}  // namespace vesk
