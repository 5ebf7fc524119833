/*
 * Turns a ScaleSettings record into per-axis text fields plus scale flags, and keeps them
 * consistent by running ApplyRules after every setter. It reports which controls are enabled,
 * validates the typed text and writes a new record. Text is parsed only in Validate and Result.
 * Result starts from the original record, so a field that fails to parse keeps its stored value.
 * The constructor also runs ApplyRules, so a stored record that breaks the rules is corrected when
 * the dialog opens.
 */
#include "vesk32/graphs/GraphScaleDialogModel.h"

#include <cmath>

#include "base/Numbers.h"

namespace vesk {
namespace {

// Infinity and NaN count as unparsable, so Validate rejects them and Result ignores them.
std::optional<double> ParseNumber(const std::string& text) {
  std::optional<double> v = ParseDouble(text);
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Formats the stored floats as editable text and turns nonzero ints into true.
GraphScaleDialogModel::AxisFields FieldsOf(bool autoscale, int symmetric, int zero, float mn, float mx,
                                           float grid, unsigned tics, double dataMin, double dataMax) {
  GraphScaleDialogModel::AxisFields f;
  f.autoscale = autoscale;
  f.symmetric = symmetric != 0;
  f.zero = zero != 0;
  f.minimum = GraphScaleDialogModel::FormatNumber(mn);
  f.maximum = GraphScaleDialogModel::FormatNumber(mx);
  f.gridUnit = GraphScaleDialogModel::FormatNumber(grid);
  f.ticsPerGrid = std::to_string(tics);
  f.dataMin = dataMin;
  f.dataMax = dataMax;
  return f;
}

std::optional<std::string> ValidateAxis(const GraphScaleDialogModel::AxisFields& f, const char* axis) {
  auto between = [](double lo, double hi) {
    return "Please enter a number between " + FormatGeneral(lo) + " and " + FormatGeneral(hi) + ".";
  };
  auto mn = ParseNumber(f.minimum), mx = ParseNumber(f.maximum);
  if (!mn || !mx) return std::string("Please enter a number for the ") + axis + " minimum and maximum.";
  auto grid = ParseNumber(f.gridUnit);
  if (!grid || *grid < GraphScaleDialogModel::kGridMin || *grid > GraphScaleDialogModel::kGridMax)
    return between(GraphScaleDialogModel::kGridMin, GraphScaleDialogModel::kGridMax);
  auto tics = ParseNumber(f.ticsPerGrid);
  // Tics must be a whole number in 0..kTicsMax: 2.5 or 21 fail, while 0 and 20 pass.
  if (!tics || *tics < 0 || *tics > GraphScaleDialogModel::kTicsMax || *tics != std::floor(*tics))
    return between(0, GraphScaleDialogModel::kTicsMax);
  // A fixed range must have some width, or the axis cannot be drawn.
  if (!f.autoscale && !(*mn < *mx))
    return std::string("The ") + axis + " maximum must be greater than its minimum.";
  return std::nullopt;
}

}  // namespace

std::string GraphScaleDialogModel::FormatNumber(double v) {
  return FormatGeneral(v);
}

GraphScaleDialogModel::GraphScaleDialogModel(const ScaleSettings& r, bool graph, double xDataMin,
                                             double xDataMax, double yDataMin, double yDataMax)
    : original_(r) {
  // The defaults dialog has no curve, so the read-only data ranges show zero whatever was passed.
  if (!graph) xDataMin = xDataMax = yDataMin = yDataMax = 0;
  x = FieldsOf(r.autoX != 0, r.symmetricX, r.zeroX, r.minX, r.maxX, r.gridX, r.ticX, xDataMin, xDataMax);
  y = FieldsOf(r.autoY != 0, r.symmetricY, r.zeroY, r.minY, r.maxY, r.gridY, r.ticY, yDataMin, yDataMax);
  // If a record has both logX and probX set, Log wins.
  xScale = r.logX ? XScale::Log : r.probX ? XScale::Probability : XScale::Linear;
  yLog = r.logY != 0;
  polar = r.polar != 0;
  ApplyRules();
}

void GraphScaleDialogModel::ApplyRules() {
  // Symmetric and zero apply only to autoscaled axes, so turning autoscale off clears them.
  for (AxisFields* f : {&x, &y})
    if (!f->autoscale) f->symmetric = f->zero = false;
  // The two rules are not symmetric: polar with Log drops the X scale to Linear and keeps polar,
  // but polar with Probability keeps Probability and turns polar off.
  if (polar && xScale == XScale::Log) xScale = XScale::Linear;
  if (xScale != XScale::Linear) polar = false;
}

void GraphScaleDialogModel::SetAutoscale(bool xAxis, bool on) {
  (xAxis ? x : y).autoscale = on;
  ApplyRules();
}

void GraphScaleDialogModel::SetPolar(bool on) {
  if (on && xScale != XScale::Linear) return;  // the box is disabled then
  polar = on;
  ApplyRules();
}

void GraphScaleDialogModel::SetXScale(XScale scale) {
  if (polar && scale != XScale::Linear) return;  // disabled while polar
  xScale = scale;
  ApplyRules();
}

GraphScaleDialogModel::Enabling GraphScaleDialogModel::enabling() const {
  Enabling e;
  // Per axis, the symmetric and zero boxes are enabled only under autoscale, and the min/max
  // fields only without it.
  for (auto [f, a] : {std::pair{&x, &e.x}, std::pair{&y, &e.y}}) {
    a->symmetric = a->zero = f->autoscale;
    a->fields = !f->autoscale;
  }
  // The log and probability radios need non-polar, and the polar box needs a linear X.
  e.xLog = e.xProbability = !polar;
  e.polar = xScale == XScale::Linear;
  return e;
}

std::optional<std::string> GraphScaleDialogModel::Validate() const {
  // Stops at the first failing axis, so X errors are reported before any Y error.
  if (auto e = ValidateAxis(x, "X")) return e;
  return ValidateAxis(y, "Y");
}

ScaleSettings GraphScaleDialogModel::Result(bool* polarChanged) const {
  ScaleSettings r = original_;
  // A field that does not parse leaves the original value. Tics are truncated to unsigned, which
  // Validate has already kept whole and within 0..kTicsMax.
  auto store = [](const AxisFields& f, int& autoscale, int& sym, int& zero, float& mn, float& mx, float& grid,
                  unsigned& tics) {
    autoscale = f.autoscale;
    sym = f.symmetric;
    zero = f.zero;
    if (auto v = ParseNumber(f.minimum)) mn = float(*v);
    if (auto v = ParseNumber(f.maximum)) mx = float(*v);
    if (auto v = ParseNumber(f.gridUnit)) grid = float(*v);
    if (auto v = ParseNumber(f.ticsPerGrid)) tics = unsigned(*v);
  };
  store(x, r.autoX, r.symmetricX, r.zeroX, r.minX, r.maxX, r.gridX, r.ticX);
  store(y, r.autoY, r.symmetricY, r.zeroY, r.minY, r.maxY, r.gridY, r.ticY);
  r.logX = xScale == XScale::Log;
  r.probX = xScale == XScale::Probability;
  r.logY = yLog;
  r.polar = polar;
  // Compares as booleans, so two different nonzero ints do not count as a change.
  if (polarChanged) *polarChanged = (r.polar != 0) != (original_.polar != 0);
  return r;
}

}  // namespace vesk
