#pragma once
// What the "Graph Scale" dialog decides without a window: which controls are enabled, what the
// axis groups are called, whether the fields are valid, and the record OK stores. The dialog
// copies its controls into `fields` and calls the setters on every click.
#include <optional>
#include <string>

#include "vesk32/graphs/PreferenceSettings.h"

namespace vesk {

class GraphScaleDialogModel {
 public:
  enum class XScale { Linear, Log, Probability };

  struct AxisFields {
    bool autoscale = true;
    bool symmetric = false;
    bool zero = false;
    std::string minimum, maximum, gridUnit, ticsPerGrid;  // as typed
    double dataMin = 0, dataMax = 0;                      // read-only
  };

  struct AxisEnabling {
    bool symmetric = true, zero = true, fields = false;
  };
  struct Enabling {
    AxisEnabling x, y;
    bool xLog = true, xProbability = true, polar = true;
  };

  static constexpr double kGridMin = 1e-15;
  static constexpr double kGridMax = 999999986991104.0;
  static constexpr unsigned kTicsMax = 20;

  // `graph` false: the global defaults (data ranges stay 0).
  GraphScaleDialogModel(const ScaleSettings& record, bool graph, double xDataMin = 0, double xDataMax = 0,
                        double yDataMin = 0, double yDataMax = 0);

  AxisFields x, y;
  XScale xScale = XScale::Linear;
  bool yLog = false;
  bool polar = false;

  // Click handlers: each applies the rules to the state.
  void SetAutoscale(bool xAxis, bool on);
  void SetPolar(bool on);
  void SetXScale(XScale scale);
  void SetYLog(bool on) { yLog = on; }

  Enabling enabling() const;
  std::string XGroupTitle() const { return polar ? "Theta Axis:" : "X Axis:"; }
  std::string YGroupTitle() const { return polar ? "R Axis:" : "Y Axis:"; }

  // The message of the first invalid field, or nothing when OK may close the dialog.
  std::optional<std::string> Validate() const;
  // The record OK stores (call after Validate succeeded); `polarChanged` tells a graph to
  // recreate its chart.
  ScaleSettings Result(bool* polarChanged = nullptr) const;

  static std::string FormatNumber(double v);

 private:
  void ApplyRules();
  ScaleSettings original_;
};

}  // namespace vesk
