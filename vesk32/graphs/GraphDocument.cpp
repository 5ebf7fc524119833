/*
 * Turns a set of stack curves into a drawable graph: the quantities on X and Y, scale, grid,
 * texts, zoom history and the GraphPlan that views draw. Init or SetCurves takes the curves and
 * raises each data curve's graphRefCount. For magnitude-duration graphs it also appends background
 * curves from one shared provider. It then derives the graph's kind from the first curve, builds
 * texts and unit groups, and gathers data ranges, in that order, since texts read the kinds and
 * the axes read the ranges. Commands (scale, zoom, pan, texts) change the settings, record a
 * snapshot for Back/Forward and notify listeners with a hint; every hint except scale, text, grid
 * and crosshair raises a samples generation counter. BuildPlan derives each axis from the ranges
 * or the manual and zoomed limits, and each curve's series either in a compact evenly spaced form
 * or as X/Y arrays with null gaps, date or probability mapping and decimation.
 */
#include "vesk32/graphs/GraphDocument.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/Messenger.h"
#include "base/StringTable.h"
#include "base/Utf8Text.h"
#include "vesk32/graphs/DisplayDecimation.h"
#include "vesk32/graphs/NullGaps.h"
#include "vesk32/graphs/NullValue.h"
#include "vesk32/graphs/ProbabilityScale.h"
#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/stats/Hist3DStackObject.h"

namespace vesk {
namespace {

// Used as a "no value" marker. Minimum searches start at it and maximum searches at its negative,
// and the helpers below return it when they have no answer. A returned kInverted is harmless where
// it meets std::min: BuildRanges' std::min(x.max, kInverted) leaves x.max as it was.
constexpr double kInverted = 3.4028235e38;
// Quantity ids of the other time units (the string table's texts).
constexpr std::uint16_t kQtyMinutes = 2131, kQtyHours = 2132, kQtyDays = 2133, kQtyDuration = 2145;

// One provider for every document, replaced through SetBackgroundProvider. Until one is set it
// tests false, and TakeCurves then adds no background curves.
GraphDocument::BackgroundProvider& Provider() {
  static GraphDocument::BackgroundProvider provider;
  return provider;
}

// Copies the piece Utf8Cut returns into an owned string, so callers may keep it after s is gone.
std::string Cut(const std::string& s, std::size_t n) {
  return std::string(Utf8Cut(s, n));
}

// The axis of a curve that holds a quantity: X for Baseline, Z for the phase, else Y.
int AxisOf(PlotQuantity q) {
  // The result indexes curve.units and curve.bases, so it must stay within the curve's axisCount;
  // callers check that.
  switch (q) {
    case PlotQuantity::Baseline:
      return 0;
    case PlotQuantity::Phase:
      return 2;
    default:
      return 1;
  }
}

// Quantity name and prefixed abbreviation of a curve's axis ("Voltage", "kV"); the unit name when
// the quantity text has no abbreviation (as "Phase,Degrees"). Empty name when the curve has no
// unit there.
std::pair<std::string, std::string> UnitParts(const StackObject& curve, PlotQuantity q) {
  const int axis = AxisOf(q);
  // The axis must exist on the curve. A curve reporting no axes at all still passes when X (axis
  // 0) is asked.
  if (static_cast<std::uint32_t>(axis) >= curve.axisCount && !(axis == 0 && curve.axisCount == 0)) return {};
  const AxisUnit& u = curve.units[axis];
  // Quantity id 0 means the axis has no unit. The empty pair makes UnitLabel return "", and
  // callers then keep their default labels.
  if (u.quantityId == 0) return {};
  const QuantityText t = QuantityTextOf(u.quantityId);
  if (t.name.empty()) return {};
  std::string unit;
  if (q == PlotQuantity::Phase) {
    unit = "Degrees";  // phases are always shown in degrees
  } else if (curve.bases[axis].enabled && u.quantityId == kQtyHarmonic) {
    return {"Harmonic order", ""};  // frequencies over the fundamental: a plain number
  } else if (curve.bases[axis].enabled) {
    unit = "pu";  // drawn divided by the base: no longer in the unit of the file
  } else {
    // A prefix byte of 0 or space means none. Otherwise the single character goes before the
    // abbreviation: prefix 'k' with abbreviation "V" gives "kV".
    if (u.prefix[0] != 0 && u.prefix[0] != ' ') unit.push_back(u.prefix[0]);
    unit += t.abbreviation.empty() ? t.unitName : t.abbreviation;
  }
  return {t.name, unit};
}

// "Voltage (kV)".
std::string UnitLabel(const StackObject& curve, PlotQuantity q) {
  // ("Voltage", "kV") gives "Voltage (kV)". ("Harmonic order", "") gives the bare name with no
  // empty brackets.
  auto [name, unit] = UnitParts(curve, q);
  if (unit.empty()) return name;
  return name + " (" + unit + ")";
}

// The unit text after a curve's short name in its axis label ("kV").
std::string UnitText(const StackObject& curve, PlotQuantity q) {
  const int axis = AxisOf(q);
  // Unlike UnitParts this has no exception for axis 0, so a curve with no axes gets no unit text.
  if (static_cast<std::uint32_t>(axis) >= curve.axisCount) return {};
  if (q == PlotQuantity::Phase) return "deg";
  const AxisUnit& u = curve.units[axis];
  if (u.quantityId == 0) return {};
  // Mirrors UnitParts: based curves read "pu", and harmonic-based ones read nothing because their
  // values are plain orders.
  if (curve.bases[axis].enabled) return u.quantityId == kQtyHarmonic ? std::string() : std::string("pu");
  const QuantityText t = QuantityTextOf(u.quantityId);
  std::string unit;
  if (u.prefix[0] != 0 && u.prefix[0] != ' ') unit.push_back(u.prefix[0]);
  unit += t.abbreviation.empty() ? t.unitName : t.abbreviation;
  return unit;
}

// How the read-outs give values of a curve's quantity: the unit the axis names, and how that
// unit relates to its base (ms to s) so that differences can be given in a fitting prefix.
ReadoutUnit ReadoutUnitOf(const PlotableStackObject& curve, PlotQuantity q) {
  const int axis = AxisOf(q);
  // Phase is answered before the axis check because the degrees come from the conversion, not from
  // the curve's unit.
  if (q == PlotQuantity::Phase) return ReadoutUnit::Of("deg", ReadoutKind::Plain, 1, "deg");
  if (static_cast<std::uint32_t>(axis) >= curve.axisCount && !(axis == 0 && curve.axisCount == 0)) return {};
  const AxisUnit& u = curve.units[axis];
  if (u.quantityId == 0) return {};
  // Per-unit values have no prefix ladder, so their factor is 1.
  if (curve.bases[axis].enabled)
    return u.quantityId == kQtyHarmonic ? ReadoutUnit{} : ReadoutUnit::Of("pu", ReadoutKind::Plain, 1, "pu");
  const QuantityText t = QuantityTextOf(u.quantityId);
  // The third argument of ReadoutUnit::Of is the factor to the base unit named last. For minutes
  // it is 60 * m: with multiplier 1, a reading of 2 becomes 120 s.
  const std::string abbreviation = t.abbreviation.empty() ? t.unitName : t.abbreviation;
  // Units that only name the quantity: the number is all there is to read.
  if (u.quantityId == kQtyMagnitude || abbreviation == "Date" || abbreviation == "Time") return {};
  std::string text;
  if (u.prefix[0] != 0 && u.prefix[0] != ' ') text.push_back(u.prefix[0]);
  text += abbreviation;
  // A multiplier of 0 is read as 1, so the factor never turns every value into zero.
  const double m = u.multiplier != 0 ? u.multiplier : 1.0;
  switch (u.quantityId) {
    case kQtyTime:
    case kQtyDuration:
      return ReadoutUnit::Of(text, ReadoutKind::Time, m, "s");
    case kQtyMinutes:
      return ReadoutUnit::Of(text, ReadoutKind::Time, 60 * m, "s");
    case kQtyHours:
      return ReadoutUnit::Of(text, ReadoutKind::Time, 3600 * m, "s");
    case kQtyDays:
      return ReadoutUnit::Of(text, ReadoutKind::Time, 86400 * m, "s");
    case kQtyFrequency:
      return ReadoutUnit::Of(text, ReadoutKind::Frequency, m, "Hz");
    default:
      return ReadoutUnit::Of(text, ReadoutKind::Plain, m, abbreviation);
  }
}

// Readers keep a channel's unit among its names (the "V" of a recorder's channel), and the
// title and legend show those names. Once the curve is drawn in another unit (kV, per unit),
// they name the unit it is drawn in: "(V)" over kilovolts would tell the wrong magnitude.
std::string FollowUnit(std::string text, const StackObject& curve, PlotQuantity q) {
  // Only quantities drawn on Y (AxisOf gives 1) of curves with a unit on axis 1 are rewritten.
  // Anything else comes back untouched.
  if (AxisOf(q) != 1 || curve.axisCount < 2 || curve.units[1].quantityId == 0) return text;
  const std::string now = UnitText(curve, q);
  const std::string abbreviation = QuantityTextOf(curve.units[1].quantityId).abbreviation;
  if (now.empty() || abbreviation.empty()) return text;
  // With abbreviation "V" and now "kV", the parts "V", "mV", "kV-less" names such as "pu" and
  // "p.u." count as units, while "kV" (already right) and ordinary names such as "Phase A" do not.
  auto isUnit = [&](const std::string& part) {
    if (part == now) return false;
    if (part == abbreviation || part == "pu" || part == "p.u.") return true;
    for (const char* prefix : {"p", "n", "u", "\u00B5", "m", "k", "M", "G"})
      if (part == prefix + abbreviation) return true;
    return false;
  };
  // name4 is tried before name3. A text that is just the unit becomes the new unit. Otherwise the
  // last "(V)" becomes "(kV)": at + 1 skips the bracket, so "Ua (V)" reads "Ua (kV)".
  for (const InternedText* name : {&curve.name4, &curve.name3}) {
    const std::string part = name->str();
    if (part.empty() || !isUnit(part)) continue;
    if (text == part) return now;
    const std::size_t at = text.rfind("(" + part + ")");
    if (at != std::string::npos) text.replace(at + 1, part.size(), now);
  }
  return text;
}

CurveValues ValuesOf(const PlotableStackObject& c) {
  CurveValues v;
  // The number of points is limited by both pointCount and the Y array. Without a Y array it is
  // zero, so every span below stays empty.
  const std::size_t n = c.y ? std::min<std::size_t>(c.pointCount, c.y->size()) : 0;
  if (c.x) {
    // X and phase arrays may be shorter than n. Taking the minimum keeps each span within its
    // array, so the spans can differ in length.
    v.x = std::span<const float>(c.x->samples).first(std::min(n, c.x->size()));
    v.xScale = c.x->displayScale;
  }
  // Precise X is only offered when it covers every point. Otherwise xDouble stays empty and the
  // float X is used.
  if (c.xPrecise.size() >= n) v.xDouble = std::span<const double>(c.xPrecise).first(n);
  if (c.y) {
    v.magnitude = std::span<const float>(c.y->samples).first(n);
    v.magnitudeScale = c.y->displayScale;
  }
  if (c.z) {
    v.phase = std::span<const float>(c.z->samples).first(std::min(n, c.z->size()));
    v.phaseScale = c.z->displayScale;
  }
  return v;
}

std::size_t PointsOf(const PlotableStackObject& c) {
  if (!c.y) return 0;
  // Without precise X, n also shrinks to the float X length, or to 0 with no X array, so every
  // index below n has an X. Example: pointCount 1000, Y 1000, X 800 gives 800.
  std::size_t n = std::min<std::size_t>(c.pointCount, c.y->size());
  // A curve with precise X keeps n from pointCount and Y alone; its float X may be shorter or
  // absent.
  if (!c.HasPreciseX() && (!c.x || c.x->size() < n)) n = c.x ? c.x->size() : 0;
  return n;
}

double XScaleOf(const PlotableStackObject& c) {
  return c.x ? c.x->displayScale : 1.0;
}

// A range from an array header when it holds real values, else from the values themselves.
ValueRange ArrayRange(const CurveArray* a, double scale, std::size_t n) {
  ValueRange r;
  if (!a || n == 0) return r;
  // The header's min/max are used when both are non-null and finite. They are scaled and then
  // reordered because a negative scale flips them: min 2, max 5, scale -1 gives -5..-2.
  if (!IsNullValue(a->min) && !IsNullValue(a->max) && std::isfinite(a->min) && std::isfinite(a->max)) {
    const double lo = a->min * scale, hi = a->max * scale;
    r.min = std::min(lo, hi);
    r.max = std::max(lo, hi);
    return r;
  }
  // Otherwise the first n samples are scanned, skipping null and non-finite ones. If none remain,
  // r stays as constructed, which callers test with Empty().
  for (std::size_t i = 0; i < n && i < a->size(); ++i) {
    const float v = a->samples[i];
    if (IsNullValue(v) || !std::isfinite(v)) continue;
    r.min = std::min(r.min, v * scale);
    r.max = std::max(r.max, v * scale);
  }
  return r;
}

ValueRange QuantityRange(const PlotableStackObject& c, PlotQuantity q) {
  const std::size_t n = PointsOf(c);
  ValueRange r;
  if (n == 0) return r;
  switch (q) {
    case PlotQuantity::Baseline:
      if (c.HasPreciseX()) return RangeOf(std::span<const double>(c.xPrecise).first(n));
      return ArrayRange(c.x.get(), XScaleOf(c), n);
    case PlotQuantity::Magnitude:
      // c.y is present here, because PointsOf returned a non-zero n only when it exists.
      return ArrayRange(c.y.get(), c.y->displayScale, n);
    case PlotQuantity::Phase:
      // Without a Z array the phase is 0..0. The stored samples are turned into degrees, the unit
      // the labels and read-outs give for phase.
      if (!c.z) return ValueRange{0, 0};
      return ArrayRange(c.z.get(), c.z->displayScale * kDegreesPerRadian, n);
    case PlotQuantity::Real:
    case PlotQuantity::Imaginary:
      // Without Z the real part is the magnitude itself and the imaginary part is zero. With Z
      // both are computed point by point through ExtractQuantity.
      if (!c.z)
        return q == PlotQuantity::Real ? ArrayRange(c.y.get(), c.y->displayScale, n) : ValueRange{0, 0};
      return RangeOf(ExtractQuantity(ValuesOf(c), q));
  }
  return r;
}

// The X (display units) a spectrum needs: up to its last bin above a thousandth of its largest
// magnitude, and at least to the highest harmonic of the preferences; never beyond its data.
double FittedSpectrumMax(const PlotableStackObject& c, int highestHarmonic, double baseFrequency) {
  const std::size_t n = PointsOf(c);
  // Curves with precise X, with no float X, or with no points get no limit (kInverted).
  if (n == 0 || !c.x || c.HasPreciseX()) return kInverted;
  double largest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float m = c.y->samples[i];
    if (!IsNullValue(m) && std::isfinite(m)) largest = std::max(largest, std::fabs(static_cast<double>(m)));
  }
  // All-zero or wholly null magnitudes have no content edge, so the spectrum is not trimmed.
  if (!(largest > 0)) return kInverted;
  const double xScale = XScaleOf(c);
  double last = -kInverted;
  for (std::size_t i = 0; i < n; ++i) {
    const float m = c.y->samples[i], f = c.x->samples[i];
    // The threshold is relative: with a largest magnitude of 200, only bins above 0.2 count, and
    // last becomes the highest X among them.
    if (IsNullValue(m) || IsNullValue(f) || !(std::fabs(static_cast<double>(m)) > 1e-3 * largest)) continue;
    last = std::max(last, f * xScale);
  }
  const auto* s = dynamic_cast<const SpectrumStackObject*>(&c);
  const double f0 = (s && s->fundamental > 0) ? static_cast<double>(s->fundamental) : baseFrequency;
  // The floor keeps the preferred harmonics visible. With highest harmonic 50, f0 50 Hz and X
  // scale 1 it is 2500, so the axis reaches 2500 even if the content ends at 900. BuildRanges
  // still caps the result at the data's own maximum.
  const double floor = highestHarmonic > 0 && f0 > 0 ? highestHarmonic * f0 * xScale : 0;
  return std::max(last, floor);
}

// The smallest X above zero (display units): where a log X axis can start.
double SmallestPositiveX(const PlotableStackObject& c) {
  const std::size_t n = PointsOf(c);
  double lo = kInverted;
  // Precise X values are read as they are, without a display scale, as QuantityRange reads them.
  // No positive value leaves kInverted.
  if (c.HasPreciseX()) {
    for (std::size_t i = 0; i < n && i < c.xPrecise.size(); ++i)
      if (c.xPrecise[i] > 0) lo = std::min(lo, c.xPrecise[i]);
    return lo;
  }
  if (!c.x) return lo;
  const double scale = XScaleOf(c);
  for (std::size_t i = 0; i < n && i < c.x->size(); ++i) {
    const double v = c.x->samples[i] * scale;
    if (!IsNullValue(c.x->samples[i]) && v > 0 && std::isfinite(v)) lo = std::min(lo, v);
  }
  return lo;
}

// Evenly spaced float X within a tenth of a step (float time stamps wobble by a few ulps):
// such curves go to the chart as x0 + i * dx, which keeps ten million points compact.
bool EvenlySpaced(std::span<const float> x, double scale, double* x0, double* dx) {
  const std::size_t n = x.size();
  // At least two points with non-null ends are needed to define x0 and the step.
  if (n < 2 || IsNullValue(x[0]) || IsNullValue(x[n - 1])) return false;
  const double a = x[0] * scale, b = x[n - 1] * scale;
  const double step = (b - a) / static_cast<double>(n - 1);
  if (!(step > 0) || !std::isfinite(step)) return false;
  // The tolerance is a tenth of a step plus a few float ulps of the largest end. For 0..1 s over
  // 1001 points, step is 0.001 and the tolerance is about 0.0001005.
  const double tolerance =
      0.1 * step + 4 * std::numeric_limits<float>::epsilon() * std::max(std::fabs(a), std::fabs(b));
  for (std::size_t i = 0; i < n; ++i) {
    const double xi = static_cast<double>(x[i]) * scale;
    // The test is written negated so that a NaN sample, which compares false, also rejects the
    // curve.
    if (!(std::fabs(xi - (a + step * static_cast<double>(i))) <= tolerance)) return false;
  }
  *x0 = a;
  *dx = step;
  return true;
}

float ToFloatY(double v) {
  // Null, non-finite and out-of-range values become float max, the missing-point marker of the
  // uniform Y array. Everything else is narrowed to float.
  if (IsNullValue(v) || !std::isfinite(v) || std::fabs(v) >= kNullValue)
    return std::numeric_limits<float>::max();
  return static_cast<float>(v);
}

// The standard normal distribution, to turn a zoomed quantile back into a probability.
double NormalCdf(double z) {
  // Phi(z) = 0.5 * erfc(-z / sqrt 2). z = 0 gives 0.5, and z = 1.645 gives about 0.95.
  return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// A double kept beside a float setting so that zoomed ranges (dates above all) keep their
// precision while the setting still reads as the float the dialogs show.
double Precise(float stored, double shadow, bool valid) {
  // The double is used only while it still rounds to the stored float. After a zoom to
  // 45000.123456789 the shadow wins; once a dialog writes another float value, the float is read
  // instead.
  return (valid && static_cast<float>(shadow) == stored) ? shadow : static_cast<double>(stored);
}

}  // namespace

// Init repeats these settings, so every new chart starts again from the preferences and not from
// this first copy.
GraphDocument::GraphDocument(const PreferenceSettings& prefs) : prefs_(prefs) {
  scale_ = prefs.scale;
  grid_ = prefs.grid;
  texts_.legendPosition = prefs.LegendActive ? kLegendAbove : kLegendNone;
  texts_.useComments = prefs.InitialCB != 0;
  texts_.useDataBlock = prefs.InitialDB != 0;
  texts_.subtitlesAbove = true;
}

GraphDocument::~GraphDocument() {
  ReleaseCurves();
}

// Ids come from a counter that only grows. Removing an id that is no longer registered therefore
// erases nothing, and never removes another listener.
int GraphDocument::AddListener(Listener listener) {
  listeners_.push_back({nextListener_, std::move(listener)});
  return nextListener_++;
}

void GraphDocument::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const ListenerEntry& e) { return e.id == id; });
}

// The generation is raised before any listener runs, so a listener calling SamplesState already
// sees the new value.
void GraphDocument::Notify(GraphHint hint) {
  // Scale, texts, grid and crosshair leave the samples as they are; everything else may not.
  if (hint != GraphHint::ScaleChanged && hint != GraphHint::TextChanged && hint != GraphHint::GridChanged &&
      hint != GraphHint::CrosshairToggled)
    ++samplesGeneration_;
  // A listener may remove itself (a closing view): walk a copy.
  const std::vector<ListenerEntry> copy = listeners_;
  // Entries without a function are skipped rather than called.
  for (const ListenerEntry& e : copy)
    if (e.fn) e.fn(hint);
}

void GraphDocument::SetBackgroundProvider(BackgroundProvider provider) {
  // Documents that already hold background curves keep them until their next TakeCurves.
  Provider() = std::move(provider);
}

// --- set-up --------------------------------------------------------------------------------

void GraphDocument::Init(const GraphSelection& selection, std::span<StackObject* const> curves) {
  // The layout and quantities are set before TakeCurves, because SetKinds, BuildTexts and
  // BuildRanges all read them.
  layout_ = selection.layout;
  xQuantity_ = selection.xQuantity;
  yQuantity_ = selection.yQuantity;
  scale_ = prefs_.scale;
  grid_ = prefs_.grid;
  // The log flags are set before TakeCurves, so BuildRanges already collects the smallest positive
  // X when the chart starts on a log X axis.
  scale_.polar = selection.polar ? 1 : 0;
  scale_.logX = selection.xLog ? 1 : 0;
  scale_.probX = selection.xProb ? 1 : 0;
  scale_.logY = selection.yLog ? 1 : 0;
  if (scale_.polar) {
    // A polar graph has one angle axis: no stacking, no log or probability X.
    if (layout_ != GraphLayout::AutoCreateWindows) layout_ = GraphLayout::Superimpose;
    scale_.logX = scale_.probX = 0;
  }
  // Log and probability X exclude each other; log wins.
  if (scale_.logX && scale_.probX) scale_.probX = 0;
  texts_.legendPosition = prefs_.LegendActive ? kLegendAbove : kLegendNone;
  texts_.useComments = prefs_.InitialCB != 0;
  texts_.useDataBlock = prefs_.InitialDB != 0;
  texts_.subtitlesAbove = true;
  // Zoom state and history are emptied, so Back cannot return to limits that belonged to the
  // previous chart.
  ClearZoom();
  history_.Clear();
  lastStep_ = 0;
  TakeCurves(curves);
  Notify(GraphHint::NewChart);
}

void GraphDocument::SetCurves(std::span<StackObject* const> curves) {
  TakeCurves(curves);
  Notify(GraphHint::CurvesSet);
}

// Releases the old curves first, so a curve appearing in both the old and the new set keeps a
// count of one from this document.
void GraphDocument::TakeCurves(std::span<StackObject* const> curves) {
  ReleaseCurves();
  for (StackObject* s : curves) {
    auto* c = dynamic_cast<PlotableStackObject*>(s);
    // Objects that cannot be plotted, and repeats of a curve already taken, are skipped. Each kept
    // curve's graphRefCount is raised once and lowered again in ReleaseCurves.
    if (!c || std::find(curves_.begin(), curves_.end(), c) != curves_.end()) continue;
    ++c->graphRefCount;
    curves_.push_back(c);
  }
  dataCount_ = curves_.size();
  SetKinds();
  // Background curves exist only for magnitude-duration graphs. They are appended after the data
  // curves, so every index below dataCount_ is a data curve. background_ holds them for as long as
  // curves_ points at them.
  if (isMagDur_ && Provider()) {
    background_ = Provider()(prefs_.MagDur);
    // Empty entries from the provider are skipped, so backgroundCount_ counts only real curves.
    for (auto& b : background_)
      if (b) curves_.push_back(b.get());
    backgroundCount_ = curves_.size() - dataCount_;
  }
  BuildTexts();
  BuildRanges();
}

void GraphDocument::ReleaseCurves() {
  // Only the data curves had their count raised. The > 0 test keeps an unsigned count from
  // wrapping below zero.
  for (std::size_t i = 0; i < dataCount_ && i < curves_.size(); ++i)
    if (curves_[i]->graphRefCount > 0) --curves_[i]->graphRefCount;
  curves_.clear();
  background_.clear();
  dataCount_ = 0;
  backgroundCount_ = 0;
}

void GraphDocument::SetKinds() {
  isBar_ = is3D_ = isMagDur_ = isDateX_ = harmonicGridX_ = harmonicGridY_ = false;
  // Every flag is taken from the first curve, so a mix of curve types is drawn as the first one's
  // type.
  if (curves_.empty()) return;
  const PlotableStackObject& first = *curves_.front();
  const std::uint32_t t = first.typeCode;
  isBar_ = t == kTypeHistogram || t == kTypeSpectrum;
  is3D_ = t == kTypeHist3D;
  isMagDur_ = t == kTypeMagDur;
  isDateX_ = first.HasPreciseX();
  // The harmonic grid is used only for spectra and scans, and only on the axis that carries the
  // frequency.
  const bool frequency = t == kTypeSpectrum || t == kTypeScan;
  harmonicGridX_ = frequency && xQuantity_ == PlotQuantity::Baseline;
  harmonicGridY_ = frequency && yQuantity_ == PlotQuantity::Baseline;
}

void GraphDocument::BuildTexts() {
  GraphTextSettings& t = texts_;
  t.title.clear();
  t.xLabel = "X Axis";
  t.yLabel = "Y Axis";
  t.legendTexts.clear();
  t.axisLabels.clear();
  t.commentText.clear();
  if (curves_.empty()) return;
  const PlotableStackObject& first = *curves_.front();
  // The title is rewritten for the drawn unit before it is cut, so the cut applies to the final
  // text.
  t.title = Cut(FollowUnit(first.TitleText(kMaxTextLength + 1), first, yQuantity_), kMaxTextLength);
  // The X label comes from the first curve only. It stays "X Axis" when that curve has no unit on
  // the X quantity.
  if (std::string l = UnitLabel(first, xQuantity_); !l.empty()) t.xLabel = Cut(l, kMaxTextLength);
  // Time stamps are shown as dates and clock times, not in the curve's own time unit.
  if (isDateX_ && xQuantity_ == PlotQuantity::Baseline) t.xLabel = kDateAxisTitle;
  BuildUnitGroups();
  // BuildUnitGroups must run first: the Y label, the second-axis label and UnitAxesSplit all read
  // unitGroups_.
  if (std::string l = AutoYLabel(UnitAxesSplit()); !l.empty()) t.yLabel = Cut(l, kMaxTextLength);
  // y2Label is set only with exactly two unit groups, the case UnitAxesSplit can use. Otherwise it
  // is cleared.
  t.y2Label = unitGroups_.size() == 2 ? Cut(unitGroups_[1], kMaxTextLength) : std::string();
  std::vector<const StackObject*> data(curves_.begin(),
                                       curves_.begin() + static_cast<std::ptrdiff_t>(dataCount_));
  // The legend state is prepared over the data curves only. Background curves use their plain
  // name1.
  const LegendState state = StackObject::PrepareLegend(data);
  // With several units on the graph each legend line carries its curve's unit.
  const bool legendUnits = unitGroups_.size() > 1;
  for (std::size_t i = 0; i < curves_.size(); ++i) {
    const PlotableStackObject& c = *curves_[i];
    // Legend and axis label vectors get one entry per curve, background curves included, so they
    // are indexed like curves_.
    std::string legend =
        i < dataCount_ ? FollowUnit(StackObject::LegendLabel(c, state), c, yQuantity_) : c.name1.str();
    if (legendUnits && i < dataCount_) {
      // Names that end with the unit already (a recorder's channel unit) are not told twice.
      const std::string u = UnitText(c, yQuantity_);
      // "Ua" with unit "kV" becomes "Ua (kV)". "Ua (kV)", after FollowUnit for example, is left
      // alone.
      if (!u.empty() && !legend.ends_with("(" + u + ")")) legend += " (" + u + ")";
    }
    t.legendTexts.push_back(Cut(legend, kMaxTextLength));
    std::string axis = c.shortName.str();
    if (std::string u = UnitText(c, yQuantity_); !u.empty()) axis += " " + u;
    // Axis labels use a shorter limit than the title and legend texts.
    t.axisLabels.push_back(Cut(axis, 47));
  }
  // The comments are joined with newlines. SubtitleLines splits them again into subtitle lines.
  for (std::size_t i = 0; i < first.comments.size(); ++i) {
    if (i) t.commentText += '\n';
    t.commentText += first.comments[i].str();
  }
}

// Example: curves in kV, kV, A and V give the groups "Voltage (kV)", "Current (A)" and "Voltage
// (V)", the curve groups 0, 0, 1, 2, and the list "Voltage (kV, V), Current (A)".
void GraphDocument::BuildUnitGroups() {
  unitGroups_.clear();
  unitGroupOfCurve_.clear();
  unitList_.clear();
  // Quantity names in order, each with its units in order.
  std::vector<std::pair<std::string, std::vector<std::string>>> byName;
  // Only data curves are grouped, so unitGroupOfCurve_ has dataCount_ entries.
  for (std::size_t i = 0; i < dataCount_; ++i) {
    // Named members, not a structured binding: the lambda below captures the name, which
    // clang before 16 refuses for a binding.
    const std::pair<std::string, std::string> parts = UnitParts(*curves_[i], yQuantity_);
    const std::string& name = parts.first;
    const std::string& unit = parts.second;
    const std::string label = unit.empty() ? name : name + " (" + unit + ")";
    auto g = std::find(unitGroups_.begin(), unitGroups_.end(), label);
    // The index is taken before any push_back, so a new label gets the position it is about to
    // occupy.
    unitGroupOfCurve_.push_back(static_cast<int>(g - unitGroups_.begin()));
    if (g != unitGroups_.end()) continue;
    unitGroups_.push_back(label);
    auto n = std::find_if(byName.begin(), byName.end(), [&](const auto& e) { return e.first == name; });
    // Quantity names keep the order of their first curve, and each name lists its units in
    // first-seen order.
    if (n == byName.end()) n = byName.insert(byName.end(), {name, {}});
    if (!unit.empty()) n->second.push_back(unit);
  }
  for (const auto& [name, units] : byName) {
    // Curves without a quantity name still form a group with an empty label, but add nothing to
    // the list.
    if (name.empty()) continue;
    if (!unitList_.empty()) unitList_ += ", ";
    unitList_ += name;
    for (std::size_t u = 0; u < units.size(); ++u) unitList_ += (u ? ", " : " (") + units[u];
    if (!units.empty()) unitList_ += ")";
  }
}

std::string GraphDocument::AutoYLabel(bool split) const {
  if (unitGroups_.empty()) return {};
  // One group, or two groups split over two axes, gives the first label. Several groups on one
  // axis give the combined list.
  if (unitGroups_.size() == 1 || split) return unitGroups_.front();
  return unitList_;
}

bool GraphDocument::UnitAxesSplit() const {
  // The split needs the preference, superimposed curves and exactly two unit groups. Polar, 3D and
  // magnitude-duration graphs never split.
  return prefs_.UnitAxes != 0 && layout_ == GraphLayout::Superimpose && unitGroups_.size() == 2 &&
         !IsPolar() && !is3D_ && !isMagDur_;
}

void GraphDocument::BuildRanges() {
  GraphDataRange r;
  // Background curves widen the shared range too. curveYMin/curveYMax get one entry per curve in
  // curves_ order.
  for (const PlotableStackObject* c : curves_) {
    ValueRange x = QuantityRange(*c, xQuantity_);
    const ValueRange y = QuantityRange(*c, yQuantity_);
    if (xQuantity_ == PlotQuantity::Baseline && !x.Empty()) {
      // Spectra are trimmed to their content unless the preferences ask for the full range.
      if (c->typeCode == kTypeSpectrum && prefs_.SpectrumRange != PreferenceSettings::kSpectrumFull)
        x.max = std::min(x.max, FittedSpectrumMax(*c, prefs_.HighestHarmonic, prefs_.BaseFrequency));
      // The smallest positive X is collected only under log X; XAxis uses it when the data start
      // at or below zero.
      if (scale_.logX) r.xMinPositive = std::min(r.xMinPositive, SmallestPositiveX(*c));
    }
    if (!x.Empty()) {
      r.xMin = std::min(r.xMin, x.min);
      r.xMax = std::max(r.xMax, x.max);
    }
    if (!y.Empty()) {
      r.yMin = std::min(r.yMin, y.min);
      r.yMax = std::max(r.yMax, y.max);
    }
    // These are pushed even for an empty range, so YAxis can index them by curve.
    r.curveYMin.push_back(y.min);
    r.curveYMax.push_back(y.max);
  }
  // The window is only widened, never narrowed, so data outside 0.1..1000 and 0..150 stay visible.
  if (isMagDur_) {
    // Magnitude-duration graphs always show the classic tolerance window.
    r.xMin = std::min(r.xMin, 0.1);
    r.xMax = std::max(r.xMax, 1000.0);
    r.yMin = std::min(r.yMin, 0.0);
    r.yMax = std::max(r.yMax, 150.0);
  }
  range_ = std::move(r);
}

// --- hints from the stack --------------------------------------------------------------------

bool GraphDocument::UsesCurve(const StackObject* curve) const {
  // Only data curves are looked up; background curves are never reported as used.
  for (std::size_t i = 0; i < dataCount_; ++i)
    if (curves_[i] == curve) return true;
  return false;
}

// The same curves are kept with no new reference counts; only kinds, texts and ranges are derived
// again.
bool GraphDocument::CurveChanged(const StackObject* curve) {
  if (!UsesCurve(curve)) return false;
  SetKinds();
  BuildTexts();
  BuildRanges();
  Notify(GraphHint::CurvesSet);
  return true;
}

// Texts are kept as the user may have edited them. Only the ranges follow the new data.
void GraphDocument::DataRefreshed() {
  BuildRanges();
  Notify(GraphHint::DataRefreshed);
}

// Every curve is released and the ranges rebuilt over an empty list before views are asked to
// close.
bool GraphDocument::CurveRemoved(const StackObject* curve) {
  if (!UsesCurve(curve)) return false;
  ReleaseCurves();
  BuildRanges();
  Notify(GraphHint::CloseRequested);
  return true;
}

// --- commands --------------------------------------------------------------------------------

bool GraphDocument::RefuseOn3D(const char* text) const {
  // Returns true after telling the user, so the command calling it returns without changing
  // anything.
  if (!is3D_) return false;
  CurrentMessenger().Message("Not Supported", text, MessageIcon::Exclamation);
  return true;
}

void GraphDocument::Autoscale() {
  if (RefuseOn3D("Manual scaling and zooming not available on 3D histograms.")) return;
  // The snapshot is taken before the change, so Back restores the zoom. A lastStep_ of 0 ends any
  // wheel or drag grouping.
  history_.Record(Snapshot());
  lastStep_ = 0;
  scale_.autoX = scale_.autoY = 1;
  ClearZoom();
  Notify(GraphHint::ScaleChanged);
}

void GraphDocument::ToggleCrosshair() {
  if (RefuseOn3D("Crosshairs not available on 3D histograms.")) return;
  crosshair_ = !crosshair_;
  Notify(GraphHint::CrosshairToggled);
}

void GraphDocument::SetScale(const ScaleSettings& scale) {
  if (RefuseOn3D("Manual scaling and zooming not available on 3D histograms.")) return;
  // polarChanged is computed before scale_ is overwritten. It drives the automatic Y label swap
  // and the choice of the NewChart hint below.
  const bool polarChanged = (scale.polar != 0) != (scale_.polar != 0);
  const bool logBefore = scale_.logX != 0;
  history_.Record(Snapshot());
  lastStep_ = 0;
  scale_ = scale;
  // A polar scale turns off log and probability X and folds stacked or left-right layouts into one
  // superimposed graph.
  if (scale_.polar) {
    scale_.logX = scale_.probX = 0;
    if (layout_ != GraphLayout::AutoCreateWindows && layout_ != GraphLayout::Superimpose)
      layout_ = GraphLayout::Superimpose;
  }
  if (scale_.logX && scale_.probX) scale_.probX = 0;
  ClearZoom();
  // xMinPositive is only gathered under log X, so turning log X on needs the ranges rebuilt.
  if (scale_.logX && !logBefore) BuildRanges();
  // Polar graphs have one radius axis: the unit axes split ends or comes back, and the automatic
  // Y label follows unless the user wrote another.
  if (polarChanged && texts_.yLabel == AutoYLabel(!UnitAxesSplit()))
    texts_.yLabel = AutoYLabel(UnitAxesSplit());
  Notify(polarChanged ? GraphHint::NewChart : GraphHint::ScaleChanged);
}

void GraphDocument::SetGrid(const GridSettings& grid) {
  if (RefuseOn3D("Grid styles not available on 3D histograms.")) return;
  grid_ = grid;
  Notify(GraphHint::GridChanged);
}

void GraphDocument::SetTexts(const GraphTextSettings& texts) {
  // Legend lines are taken by position: with three curves, two new lines replace the first two and
  // the third stays, while five lines drop the last two.
  GraphTextSettings t = texts;
  t.title = Cut(t.title, kMaxTextLength);
  t.xLabel = Cut(t.xLabel, kMaxTextLength);
  t.yLabel = Cut(t.yLabel, kMaxTextLength);
  // Curves without a new legend line keep theirs; extra lines are ignored.
  std::vector<std::string> legends = texts_.legendTexts;
  for (std::size_t i = 0; i < legends.size() && i < t.legendTexts.size(); ++i)
    legends[i] = Cut(t.legendTexts[i], kMaxTextLength);
  t.legendTexts = std::move(legends);
  // Axis labels are taken only when their count matches the curves, since YAxis indexes them by
  // curve.
  if (t.axisLabels.size() != texts_.axisLabels.size()) t.axisLabels = texts_.axisLabels;
  // A legend position outside the known range falls back to above.
  if (t.legendPosition < kLegendAbove || t.legendPosition > kLegendNone) t.legendPosition = kLegendAbove;
  texts_ = std::move(t);
  Notify(GraphHint::TextChanged);
}

void GraphDocument::EditChartProperties() {
  Notify(GraphHint::ChartProperties);
}

// 3D histograms and polar graphs have no zoomable axes, so every zoom, pan and follow command is
// refused on them.
bool GraphDocument::ZoomAllowed() const {
  return !is3D_ && !IsPolar();
}

bool GraphDocument::Zoom(const GraphZoom& zoom) {
  // The snapshot is taken before ApplyZoom but recorded only after it succeeds, so a rejected zoom
  // leaves the history untouched.
  const ZoomSnapshot before = Snapshot();
  if (!ApplyZoom(zoom, true)) return false;
  history_.Record(before);
  lastStep_ = 0;
  Notify(GraphHint::ScaleChanged);
  return true;
}

bool GraphDocument::ApplyZoom(const GraphZoom& zoom, bool setX) {
  // All checks run before any member is written, so a rejected zoom changes nothing.
  if (!ZoomAllowed()) return false;
  const bool twoSides = layout_ == GraphLayout::LeftRightAxes || UnitAxesSplit();
  const int axes = AxisCount();
  // Stacked layouts keep one AxisZoom per axis. Left-right and unit-split graphs use the shared Y
  // scale for the left axis and the right* fields for the right one.
  const bool perAxis = axes > 1 && !twoSides;  // stacked graphs and stacked axes
  if (setX && (!(zoom.xMax > zoom.xMin) || !std::isfinite(zoom.xMin) || !std::isfinite(zoom.xMax)))
    return false;
  // Each Y range must be non-empty, finite and on an existing axis, or the whole zoom is refused.
  for (const GraphZoom::Y& y : zoom.y)
    if (!(y.max > y.min) || !std::isfinite(y.min) || !std::isfinite(y.max) || y.axis < 0 || y.axis >= axes)
      return false;

  // X: the ranges as dragged, the grid from the scale calculator.
  if (setX) {
    double xLo = zoom.xMin, xHi = zoom.xMax;
    const bool dateX = IsDateAxisX();
    if (scale_.probX) {
      // Probability X arrives in quantile units and is turned back into probabilities, times 100
      // unless ProbabilityFactor of the data maximum is 1. For example, z 0 becomes 50.
      const double factor = ProbabilityFactor(range_.xMax) == 1.0 ? 1.0 : 100.0;
      xLo = NormalCdf(xLo) * factor;
      xHi = NormalCdf(xHi) * factor;
    } else if (dateX) {
      // The date axis shows days while the scale stores seconds, the unit XAxis turns back into
      // days.
      xLo = DateDaysToSeconds(xLo);
      xHi = DateDaysToSeconds(xHi);
    }
    scale_.autoX = 0;
    // The double range is kept beside the float limits so that Precise can return it later without
    // float rounding.
    zoomX_ = {xLo, xHi};
    zoomXValid_ = true;
    scale_.minX = static_cast<float>(xLo);
    scale_.maxX = static_cast<float>(xHi);
    // Log X gets a fixed decade grid. Date and probability X keep their previous grid settings,
    // because their axes compute their own steps.
    if (scale_.logX) {
      scale_.gridX = 1;
      scale_.ticX = 10;
    } else if (!dateX && !scale_.probX) {
      const AxisScale s = ScaleCalculator::Linear(xLo, xHi, false, false, harmonicGridX_);
      scale_.gridX = static_cast<float>(s.gridUnit);
      scale_.ticX = static_cast<unsigned>(std::max(0, s.minorTics));
    }
  }

  for (const GraphZoom::Y& y : zoom.y) {
    const AxisScale s = scale_.logY ? ScaleCalculator::Log(y.min, y.max)
                                    : ScaleCalculator::Linear(y.min, y.max, false, false, harmonicGridY_);
    // axisZoom_ grows to the axis count when needed; other axes keep any zoom they already have.
    if (perAxis) {
      axisZoom_.resize(static_cast<std::size_t>(axes));
      AxisZoom& a = axisZoom_[static_cast<std::size_t>(y.axis)];
      a = {true, y.min, y.max, s.gridUnit, static_cast<unsigned>(std::max(0, s.minorTics))};
    } else if (y.axis == 1 && twoSides) {
      // The right axis of a two-sided graph keeps its own limits, grid and tics, and YAxis uses
      // them only for that axis.
      rightZoomed_ = true;
      rightMin_ = y.min;
      rightMax_ = y.max;
      rightGrid_ = s.gridUnit;
      rightTics_ = static_cast<unsigned>(std::max(0, s.minorTics));
    } else if (y.axis == 0) {
      // The left or only axis is zoomed through the shared Y scale, switching off autoscale for
      // it.
      scale_.autoY = 0;
      zoomY_ = {y.min, y.max};
      zoomYValid_ = true;
      scale_.minY = static_cast<float>(y.min);
      scale_.maxY = static_cast<float>(y.max);
      scale_.gridY = static_cast<float>(s.gridUnit);
      scale_.ticY = static_cast<unsigned>(std::max(0, s.minorTics));
    }
  }
  return true;
}

bool GraphDocument::ZoomAt(double at, double factor, ZoomAxis axis, int yAxis, bool newStep) {
  if (!ZoomAllowed()) return false;
  GraphZoom z;
  const bool isX = axis == ZoomAxis::X;
  if (!isX && (yAxis < 0 || yAxis >= AxisCount())) return false;
  const GraphAxisPlan a = isX ? XAxis() : YAxis(yAxis);
  // Scales the shown range by factor around 'at', on a log scale when the axis is logarithmic. No
  // result means the zoom cannot be made.
  const std::optional<AxisRange> r = ZoomRange({a.min, a.max}, at, factor, a.kind == GraphAxisKind::Log);
  if (!r) return false;
  if (isX) {
    z.xMin = r->min;
    z.xMax = r->max;
  } else {
    z.y.push_back({yAxis, r->min, r->max});
  }
  const ZoomSnapshot before = Snapshot();
  if (!ApplyZoom(z, isX)) return false;
  // Step ids group history: 1 is a pan, 2 an X zoom, 3 + n a zoom of Y axis n. Three wheel notches
  // on Y axis 1 make one Back step; a notch on X then starts another.
  const int step = isX ? 2 : 3 + yAxis;
  if (newStep || lastStep_ != step) history_.Record(before);
  lastStep_ = step;
  Notify(GraphHint::ScaleChanged);
  return true;
}

bool GraphDocument::Pan(double dx, double dy, int yAxis, bool newStep) {
  if (!ZoomAllowed() || yAxis < 0 || yAxis >= AxisCount()) return false;
  GraphZoom z;
  // A zero dx leaves X alone, because ApplyZoom is then told not to set X.
  const bool panX = dx != 0;
  if (panX) {
    const GraphAxisPlan a = XAxis();
    const std::optional<AxisRange> r = PanRange({a.min, a.max}, dx, a.kind == GraphAxisKind::Log);
    if (!r) return false;
    z.xMin = r->min;
    z.xMax = r->max;
  }
  if (dy != 0) {
    const GraphAxisPlan a = YAxis(yAxis);
    const std::optional<AxisRange> r = PanRange({a.min, a.max}, dy, a.kind == GraphAxisKind::Log);
    if (!r) return false;
    z.y.push_back({yAxis, r->min, r->max});
  }
  // Nothing moved: no change and no history entry.
  if (!panX && z.y.empty()) return false;
  const ZoomSnapshot before = Snapshot();
  if (!ApplyZoom(z, panX)) return false;
  // The moves of one drag make one step: Back returns to where the drag began.
  if (newStep || lastStep_ != 1) history_.Record(before);
  lastStep_ = 1;
  Notify(GraphHint::ScaleChanged);
  return true;
}

bool GraphDocument::FollowX(double x, bool newStep) {
  if (!ZoomAllowed()) return false;
  const GraphAxisPlan a = XAxis();
  // FollowPan gives the move that brings x back within the margin. No result, or a refused pan,
  // returns false.
  const std::optional<double> f = FollowPan({a.min, a.max}, x, a.kind == GraphAxisKind::Log, kFollowMargin);
  return f && Pan(*f, 0, 0, newStep);
}

bool GraphDocument::ZoomBack() {
  // The current state is handed over so that Forward can return to it.
  std::optional<ZoomSnapshot> s = history_.Back(Snapshot());
  if (!s) return false;
  Restore(*s);
  lastStep_ = 0;
  Notify(GraphHint::ScaleChanged);
  return true;
}

bool GraphDocument::ZoomForward() {
  // Like ZoomBack: the current state is handed over so that Back can return to it.
  std::optional<ZoomSnapshot> s = history_.Forward(Snapshot());
  if (!s) return false;
  Restore(*s);
  lastStep_ = 0;
  Notify(GraphHint::ScaleChanged);
  return true;
}

// Covers every member a zoom writes: the scale with its auto flags and float limits, the right
// axis, the double shadows and the per-axis zooms.
GraphDocument::ZoomSnapshot GraphDocument::Snapshot() const {
  return {scale_, rightZoomed_, rightMin_,   rightMax_,   rightGrid_, rightTics_,
          zoomX_, zoomY_,       zoomXValid_, zoomYValid_, axisZoom_};
}

// Writes back exactly the members Snapshot copied, so Back/Forward never touch curves, texts or
// grid.
void GraphDocument::Restore(const ZoomSnapshot& s) {
  scale_ = s.scale;
  rightZoomed_ = s.rightZoomed;
  rightMin_ = s.rightMin;
  rightMax_ = s.rightMax;
  rightGrid_ = s.rightGrid;
  rightTics_ = s.rightTics;
  zoomX_ = s.zoomX;
  zoomY_ = s.zoomY;
  zoomXValid_ = s.zoomXValid;
  zoomYValid_ = s.zoomYValid;
  axisZoom_ = s.axisZoom;
}

// Only the validity flags are cleared, so Precise falls back to the float limits in scale_. The
// float limits and auto flags are left to the caller.
void GraphDocument::ClearZoom() {
  rightZoomed_ = false;
  zoomXValid_ = zoomYValid_ = false;
  axisZoom_.clear();
}

// --- state -----------------------------------------------------------------------------------

int GraphDocument::AxisCount() const {
  // Background curves do not count, so one data curve always has one axis.
  if (IsPolar() || dataCount_ < 2) return 1;
  // The unit split comes before the layout: two axes, one per unit, whatever the layout.
  if (UnitAxesSplit()) return 2;
  switch (layout_) {
    case GraphLayout::StackedGraphs:
    case GraphLayout::StackedAxes:
      return static_cast<int>(dataCount_);
    case GraphLayout::LeftRightAxes:
      return 2;
    default:
      return 1;
  }
}

std::string GraphDocument::WindowTitle() const {
  return texts_.title;
}

bool GraphDocument::IsDateAxisX() const {
  // Dates are shown only for a precise-X first curve with time on X. Polar, probability and log X
  // all take precedence.
  return isDateX_ && xQuantity_ == PlotQuantity::Baseline && !IsPolar() && !scale_.probX && !scale_.logX;
}

int GraphDocument::AxisOfCurve(std::size_t i) const {
  // Background curves always sit on axis 0, so the unit and layout rules below apply to data
  // curves only.
  if (i >= dataCount_) return 0;  // background curves share the first axis
  if (UnitAxesSplit()) return i < unitGroupOfCurve_.size() ? unitGroupOfCurve_[i] : 0;
  // The layout is consulted only when there are several axes, so a single data curve always lands
  // on axis 0.
  switch (AxisCount() > 1 ? layout_ : GraphLayout::Superimpose) {
    case GraphLayout::StackedGraphs:
    case GraphLayout::StackedAxes:
      return static_cast<int>(i);
    case GraphLayout::LeftRightAxes:
      // In a left-right graph the first curve goes on the left and every later curve on the right.
      return i == 0 ? 0 : 1;
    default:
      return 0;
  }
}

// --- scales ----------------------------------------------------------------------------------

GraphAxisPlan GraphDocument::XAxis() const {
  GraphAxisPlan a;
  a.title = texts_.xLabel;
  a.color = prefs_.colors[PreferenceSettings::kXAxis];
  a.majorGrid = grid_.majorX != 0;
  a.minorGrid = grid_.minorX != 0;
  if (IsPolar()) {
    // The angle axis is fixed: a full turn, grid every 30 degrees, tics every 10.
    a.min = 0;
    a.max = 360;
    a.gridUnit = 30;
    a.minorTics = 3;
    return a;
  }
  // The limits come from the float settings, or from the double shadows while they still match
  // them.
  const double lo = Precise(scale_.minX, zoomX_.first, zoomXValid_);
  const double hi = Precise(scale_.maxX, zoomX_.second, zoomXValid_);
  if (scale_.probX) {
    a.kind = GraphAxisKind::Probability;
    const double dataFactor = ProbabilityFactor(range_.xMax);
    // An autoscaled axis spans the data and a manual one spans the given limits, both in quantile
    // units, with labels from the probability grid.
    const ProbabilityAxisRange r = scale_.autoX ? ProbabilityRange(range_.xMin, range_.xMax, dataFactor)
                                                : ProbabilityRange(lo, hi, dataFactor);
    a.min = r.zMin;
    a.max = r.zMax;
    a.gridUnit = 0;
    for (const ProbabilityLabel& l : ProbabilityGridLabels(a.min, a.max))
      a.customLabels.push_back({l.z, l.text});
    return a;
  }
  if (IsDateAxisX()) {
    a.kind = GraphAxisKind::Date;
    AxisScale s =
        scale_.autoX ? ScaleCalculator::Date(range_.xMin, range_.xMax) : ScaleCalculator::Date(lo, hi);
    // Only a non-empty manual range is kept as given. An empty one keeps the calculator's range.
    if (!scale_.autoX && hi > lo) {
      s.min = lo;  // a manual or zoomed range is shown as given; the steps still follow the span
      s.max = hi;
    }
    // The scale works in seconds, while the axis counts days from a fixed origin.
    a.min = s.min / 86400.0 + 25569.0;
    a.max = s.max / 86400.0 + 25569.0;
    // A step is a length, so it is only divided: 3600 s is 1/24 day.
    a.gridUnit = s.gridUnit / 86400.0;
    a.minorTics = s.minorTics;
    return a;
  }
  if (scale_.logX) {
    a.kind = GraphAxisKind::Log;
    // Zero (DC, the first time sample) has no place on a log axis: it starts at the first X above.
    const double first = range_.xMin > 0 ? range_.xMin : range_.xMinPositive;
    AxisScale s = scale_.autoX ? ScaleCalculator::Log(first, range_.xMax) : ManualLog(lo, hi);
    // Spectra run from their first frequency to the end of their content rather than to the
    // decades around them.
    if (scale_.autoX && harmonicGridX_) {
      // Example: decades 10..10000 around data 50..2500 become an axis from 50 to 2500.
      if (first > s.min && first < s.max) s.min = first;
      if (range_.xMax > s.min && range_.xMax < s.max) s.max = range_.xMax;
    }
    a.min = s.min;
    a.max = s.max;
    a.gridUnit = 0;
    a.minorTics = 10;
    return a;
  }
  // Manual limits go through ManualLinear, which keeps the user's grid only when it is usable.
  const AxisScale s = scale_.autoX ? ScaleCalculator::Linear(range_.xMin, range_.xMax, scale_.zeroX != 0,
                                                             scale_.symmetricX != 0, harmonicGridX_)
                                   : ManualLinear(lo, hi, scale_.gridX, scale_.ticX, harmonicGridX_);
  a.min = s.min;
  a.max = s.max;
  a.gridUnit = s.gridUnit;
  a.minorTics = s.minorTics;
  return a;
}

GraphAxisPlan GraphDocument::YAxis(int axis) const {
  GraphAxisPlan a;
  const int count = AxisCount();
  // Out-of-range axis numbers read the nearest existing axis.
  axis = std::clamp(axis, 0, count - 1);
  a.color = prefs_.colors[PreferenceSettings::kYAxis];
  a.majorGrid = grid_.majorY != 0;
  a.minorGrid = grid_.minorY != 0;
  // A single axis spans every curve, background ones included.
  double lo = range_.yMin, hi = range_.yMax;
  if (count == 1) {
    a.title = texts_.yLabel;
  } else {
    // Each axis is titled and coloured like its curve and scaled to it alone (the right axis of
    // Left-Right Y Axes takes the second and any later curve).
    lo = kInverted;
    hi = -kInverted;
    for (std::size_t i = 0; i < dataCount_; ++i) {
      if (AxisOfCurve(i) != axis) continue;
      lo = std::min(lo, range_.curveYMin[i]);
      hi = std::max(hi, range_.curveYMax[i]);
    }
    // This index picks the label and colour: the curve whose index equals the axis number, so the
    // second curve for a left-right right axis.
    const std::size_t first = static_cast<std::size_t>(axis);
    if (UnitAxesSplit()) {
      // One axis per unit, titled with it; its curves keep their own colours.
      a.title = axis == 0 ? texts_.yLabel : texts_.y2Label;
      a.right = axis == 1;
    } else {
      if (first < texts_.axisLabels.size()) a.title = texts_.axisLabels[first];
      a.color = CurveColor(first);
      // Only stacked graphs give each axis its own plot area.
      if (layout_ == GraphLayout::StackedGraphs) a.area = axis;
      // Example: curves in kV, kV, A on left-right axes. Curve 2's group differs from curve 1's,
      // so the right title joins the labels of curves 1 and 2, and the colour reverts to the
      // Y-axis colour.
      if (layout_ == GraphLayout::LeftRightAxes && axis == 1) {
        a.right = true;
        // The right axis takes every later curve: when their units differ it names each one.
        for (std::size_t i = 2; i < dataCount_ && i < unitGroupOfCurve_.size(); ++i) {
          if (unitGroupOfCurve_[i] == unitGroupOfCurve_[1]) continue;
          a.title.clear();
          for (std::size_t j = 1; j < dataCount_ && j < texts_.axisLabels.size(); ++j)
            a.title += (j > 1 ? ", " : "") + texts_.axisLabels[j];
          a.color = prefs_.colors[PreferenceSettings::kYAxis];
          break;
        }
      }
    }
  }
  // Priority: the axis's own zoom, then the right-axis zoom for a right axis, then the shared
  // manual scale.
  const bool rightZoom = a.right && rightZoomed_;
  const std::size_t ax = static_cast<std::size_t>(axis);
  const AxisZoom own = ax < axisZoom_.size() ? axisZoom_[ax] : AxisZoom{};
  // With autoscale off, every axis without its own zoom uses the shared manual limits.
  const bool manual = own.valid || rightZoom || !scale_.autoY;
  const double mLo = own.valid   ? own.min
                     : rightZoom ? rightMin_
                                 : Precise(scale_.minY, zoomY_.first, zoomYValid_);
  const double mHi = own.valid   ? own.max
                     : rightZoom ? rightMax_
                                 : Precise(scale_.maxY, zoomY_.second, zoomYValid_);
  const double grid = own.valid ? own.grid : rightZoom ? rightGrid_ : scale_.gridY;
  const unsigned tics = own.valid ? own.tics : rightZoom ? rightTics_ : scale_.ticY;
  // A polar radius is never logarithmic, even with logY set.
  if (scale_.logY && !IsPolar()) {
    a.kind = GraphAxisKind::Log;
    // Manual log limits are kept as given, while autoscaled ones come from the calculator's
    // decades.
    const AxisScale s = manual ? ManualLog(mLo, mHi) : ScaleCalculator::Log(lo, hi);
    a.min = s.min;
    a.max = s.max;
    a.gridUnit = 0;
    a.minorTics = 10;
    return a;
  }
  const AxisScale s =
      manual ? ManualLinear(mLo, mHi, grid, tics, harmonicGridY_)
             : ScaleCalculator::Linear(lo, hi, scale_.zeroY != 0, scale_.symmetricY != 0, harmonicGridY_);
  a.min = s.min;
  a.max = s.max;
  a.gridUnit = s.gridUnit;
  a.minorTics = s.minorTics;
  return a;
}

// An empty or inverted manual range goes to the calculator in order and is widened as flat data
// are.
AxisScale GraphDocument::ManualLinear(double lo, double hi, double grid, unsigned tics, bool harmonic) {
  // An empty manual range cannot be drawn: it is widened as the calculator widens flat data.
  if (!(hi > lo)) return ScaleCalculator::Linear(std::min(lo, hi), std::max(lo, hi), false, false, harmonic);
  AxisScale s;
  s.min = lo;
  s.max = hi;
  const AxisScale auto_ = ScaleCalculator::Linear(lo, hi, false, false, harmonic);
  // A grid unit that would draw thousands of lines is as unusable as none: take the calculator's.
  s.gridUnit = (grid > 0 && (hi - lo) / grid <= 1000) ? grid : auto_.gridUnit;
  // Range 0..10 with grid 0.001 would draw 10000 lines, so the calculator's grid is used. Its tics
  // follow too, because the user's tics belong to the discarded grid.
  s.minorTics = grid > 0 && s.gridUnit == grid ? static_cast<int>(tics) : auto_.minorTics;
  // The small addition absorbs rounding: 0..0.3 with grid 0.1 gives 2.9999999999999996, which
  // becomes 3.
  s.divisions = static_cast<int>((hi - lo) / s.gridUnit + 0.0001);
  return s;
}

AxisScale GraphDocument::ManualLog(double lo, double hi) {
  // Non-positive or empty log ranges go to the calculator.
  if (!(lo > 0) || !(hi > lo)) return ScaleCalculator::Log(lo, hi);
  AxisScale s;
  s.min = lo;
  s.max = hi;
  s.gridUnit = 1;
  s.minorTics = 10;
  // The number of decades is rounded up: 1..1000 gives 3, and 2..3 gives 1.
  s.divisions = std::max(1, static_cast<int>(std::ceil(std::log10(hi / lo))));
  return s;
}

// --- drawing -----------------------------------------------------------------------------------

std::uint32_t GraphDocument::CurveColor(std::size_t i) const {
  // Colours repeat every 16 curves: the seventeenth curve takes the first curve's colour.
  return prefs_.colors[PreferenceSettings::kCurve1 + static_cast<int>(i % 16)];
}

std::vector<GraphSubtitle> GraphDocument::SubtitleLines() const {
  constexpr std::size_t kMaxLines = 10;
  // The ten-line limit is shared: comment lines come first and the data block gets what remains.
  std::vector<GraphSubtitle> lines;
  if (texts_.useComments) {
    std::string piece;
    auto flush = [&] {
      // Empty pieces, from doubled separators, are dropped. Each piece is cut at 254.
      if (!piece.empty() && lines.size() < kMaxLines) lines.push_back({{}, Cut(piece, 254), {}});
      piece.clear();
    };
    for (char ch : texts_.commentText) {
      // Newline, CR, tab and '|' all start a new subtitle line.
      if (ch == '\n' || ch == '\r' || ch == '\t' || ch == '|') {
        flush();
      } else {
        piece.push_back(ch);
      }
    }
    flush();
  }
  // The data block comes from the first curve's summary only, and only when the texts ask for it.
  if (texts_.useDataBlock && !curves_.empty() && curves_.front()->summary) {
    std::vector<std::string> items;
    std::string text = curves_.front()->summary->Text(), item;
    for (char ch : text) {
      if (ch == '\n') {
        if (!item.empty()) items.push_back(item);
        item.clear();
      } else {
        item.push_back(ch);
      }
    }
    if (!item.empty()) items.push_back(item);
    for (std::size_t i = 0; i < items.size() && lines.size() < kMaxLines; i += 3) {
      GraphSubtitle line;
      line.left = items[i];
      if (i + 1 < items.size()) line.centre = items[i + 1];
      if (i + 2 < items.size()) line.right = items[i + 2];
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

GraphSeriesPlan GraphDocument::SeriesOf(std::size_t index, std::size_t chartPoints) const {
  const PlotableStackObject& c = *curves_[index];
  GraphSeriesPlan s;
  const std::size_t n = PointsOf(c);
  const CurveValues v = ValuesOf(c);
  const bool dateX = IsDateAxisX();
  const bool gaps = prefs_.NullGap != 0 && c.HasPreciseX() && xQuantity_ == PlotQuantity::Baseline;

  // The compact form for evenly sampled curves drawn as they are.
  if (xQuantity_ == PlotQuantity::Baseline && !c.HasPreciseX() && !scale_.probX && !IsPolar() &&
      n <= chartPoints && EvenlySpaced(v.x, v.xScale, &s.x0, &s.dx)) {
    // The compact form is used only with time on X, no precise X, no probability or polar axis,
    // and no more points than the chart holds, so no decimation is needed.
    s.uniform = true;
    s.yUniform.resize(n);
    // Magnitudes are scaled straight from the float samples, without building a double vector
    // first.
    if (yQuantity_ == PlotQuantity::Magnitude) {
      const double k = v.magnitudeScale;
      for (std::size_t i = 0; i < n; ++i) {
        const float m = v.magnitude[i];
        // Nulls are marked before scaling, so a scale cannot turn a null into an ordinary value.
        s.yUniform[i] = IsNullValue(m) ? std::numeric_limits<float>::max() : ToFloatY(m * k);
      }
    } else {
      // Other quantities go through ExtractQuantity. A short result leaves the remaining float
      // entries at 0.
      const std::vector<double> y = ExtractQuantity(v, yQuantity_);
      for (std::size_t i = 0; i < n && i < y.size(); ++i) s.yUniform[i] = ToFloatY(y[i]);
    }
    return s;
  }

  std::vector<double> x = ExtractQuantity(v, xQuantity_);
  std::vector<double> y = ExtractQuantity(v, yQuantity_);
  // X and Y are cut to their common length, so each X keeps its own Y.
  const std::size_t m = std::min(x.size(), y.size());
  x.resize(m);
  y.resize(m);
  // Gap points are inserted in the stored X units, before any mapping to axis units.
  if (gaps) {
    GappedSeries g = InsertNullGaps(x, y);
    x = std::move(g.x);
    y = std::move(g.y);
  }
  // X is mapped to axis units (days, probability quantiles) before decimation, because decimation
  // bins the X range it is given.
  if (dateX) {
    for (double& t : x) t = SecondsToDateDays(t);
  } else if (scale_.probX) {
    const double factor = ProbabilityFactor(range_.xMax);
    for (double& p : x) p = ProbabilityToAxis(p, factor);
  }
  // Only curves longer than the chart are thinned. The header promises at most chartPoints - 1
  // points.
  if (x.size() > chartPoints) {
    DecimatedSeries d = DecimateForDisplay(x, y, chartPoints);
    x = std::move(d.x);
    y = std::move(d.y);
  }
  s.x = std::move(x);
  s.y = std::move(y);
  return s;
}

ReadoutCurve GraphDocument::ReadoutOf(std::size_t index) const {
  const PlotableStackObject& c = *curves_[index];
  ReadoutCurve r;
  // Read-outs follow the axis mapping: degrees on polar graphs, probabilities, or dates.
  if (IsPolar()) {
    r.x = ReadoutUnit::Of("deg", ReadoutKind::Plain, 1, "deg");
  } else if (scale_.probX) {
    r.x.kind = ReadoutKind::Probability;
  } else if (IsDateAxisX()) {
    // The axis counts days, so a read-out difference is turned into seconds with the factor 86400.
    r.x = ReadoutUnit::Of({}, ReadoutKind::Date, 86400, "s");  // the axis counts days
  } else {
    r.x = ReadoutUnitOf(c, xQuantity_);
  }
  // Y always reads in the curve's own unit, polar or not.
  r.y = ReadoutUnitOf(c, yQuantity_);
  // Spectra read out the harmonic order and the share of the fundamental: the curve's own
  // fundamental bin, else the preferences' base frequency.
  // (A spectrum shown per unit of its fundamental reads its order on the axis itself.)
  if (c.typeCode == kTypeSpectrum && xQuantity_ == PlotQuantity::Baseline && c.x && c.y) {
    // Only a SpectrumStackObject carries a fundamental bin. Other spectra rely on the base
    // frequency fallback below.
    const auto* spectrum = dynamic_cast<const SpectrumStackObject*>(&c);
    const std::size_t n = std::min(c.x->size(), c.y->size());
    const bool hertz = r.x.kind == ReadoutKind::Frequency;
    // The fundamental bin must lie inside both the X and Y arrays.
    if (spectrum && spectrum->fundamentalBin >= 0 && static_cast<std::size_t>(spectrum->fundamentalBin) < n) {
      const auto bin = static_cast<std::size_t>(spectrum->fundamentalBin);
      // The fundamental frequency is given only when X reads in hertz; per-unit X reads the order
      // directly.
      if (hertz) r.fundamental = double(c.x->samples[bin]) * c.x->displayScale;
      const float magnitude = c.y->samples[bin];
      if (yQuantity_ == PlotQuantity::Magnitude && std::isfinite(magnitude) && !IsNullValue(magnitude))
        r.fundamentalMagnitude = double(magnitude) * c.y->displayScale;
    }
    // The base frequency is turned into X's unit: 50 Hz with X in kHz, where toBase is 1000, gives
    // 0.05.
    if (hertz && !(r.fundamental > 0) && prefs_.BaseFrequency > 0)
      r.fundamental = prefs_.BaseFrequency / r.x.toBase;
  }
  return r;
}

GraphDocument::SamplesKey GraphDocument::SamplesState() const {
  // Gathers everything besides the scale that the sample arrays depend on. Two equal keys mean
  // SeriesOf would give the same samples.
  SamplesKey k;
  k.generation = samplesGeneration_;
  k.x = xQuantity_;
  k.y = yQuantity_;
  k.probX = scale_.probX != 0;
  k.polar = IsPolar();
  k.dateX = IsDateAxisX();
  k.nullGap = prefs_.NullGap;
  k.filterPoints = prefs_.FilterPoints;
  return k;
}

GraphBar3DPlan GraphDocument::Bar3DOf(const PlotableStackObject& curve) const {
  GraphBar3DPlan b;
  Hist3DLayout l;
  // When the block layout cannot be found, an empty plan is returned, and MakePlan then draws
  // nothing.
  if (!FindHist3DLayout(curve, l)) return b;
  b.columns = static_cast<int>(l.magnitudes);
  b.rows = static_cast<int>(l.durations);
  // The source is magnitude-major and the plan is row-major by duration. With 3 magnitudes and 2
  // durations, source 1 * 2 + 1 = 3 becomes target 1 * 3 + 1 = 4.
  b.values.resize(l.magnitudes * l.durations);
  // Point c * durations + r is magnitude bin c, duration bin r.
  for (std::size_t c = 0; c < l.magnitudes; ++c)
    for (std::size_t r = 0; r < l.durations; ++r)
      b.values[r * l.magnitudes + c] = curve.y->samples[c * l.durations + r];
  for (std::size_t c = 0; c < l.magnitudes; ++c) {
    const double lo = l.magnitudeEdges[c];
    // Each column names its bin from one edge to the next, such as "10-20%". The last column is
    // open-ended, such as ">90%".
    b.columnLabels.push_back(
        (c + 1 < l.magnitudes ? FormatText("%G-%G", lo, l.magnitudeEdges[c + 1]) : FormatText(">%G", lo)) +
        "%");
  }
  // Durations below a second read better in cycles of the power frequency.
  const double f = prefs_.BaseFrequency;
  // The last duration bin is open-ended, such as ">=60s"; the others run from one edge to the
  // next.
  for (std::size_t r = 0; r < l.durations; ++r) {
    const double lo = l.durationEdges[r];
    const bool last = r + 1 == l.durations;
    const double hi = last ? lo : l.durationEdges[r + 1];
    // At a 50 Hz base frequency, a bin from 0.02 s to 0.1 s reads "1-5c". The unit depends on the
    // lower edge alone.
    const bool cycles = lo < 1.0;
    const double k = cycles ? f : 1.0;
    b.rowLabels.push_back((last ? FormatText(">=%G", lo * k) : FormatText("%G-%G", lo * k, hi * k)) +
                          (cycles ? "c" : "s"));
  }
  b.columnTitle = "Magnitude";
  b.valueTitle = "Rate";
  b.rowTitle = "Duration";
  return b;
}

GraphPlan GraphDocument::BuildPlan() const {
  return MakePlan(true);
}

GraphPlan GraphDocument::BuildPlanWithoutSamples() const {
  return MakePlan(false);
}

// Without samples the series still get their legends, colours, axes and read-outs, only no point
// arrays.
GraphPlan GraphDocument::MakePlan(bool withSamples) const {
  GraphPlan p;
  const auto& colors = prefs_.colors;
  p.desktopColor = colors[PreferenceSettings::kDesktop];
  p.backgroundColor = colors[PreferenceSettings::kBackground];
  p.foregroundColor = colors[PreferenceSettings::kForeground];
  p.textColor = colors[PreferenceSettings::kText];
  p.xAxisColor = colors[PreferenceSettings::kXAxis];
  p.yAxisColor = colors[PreferenceSettings::kYAxis];
  // Polar wins over 3D, and anything else is an XY chart.
  p.kind = IsPolar() ? GraphChartKind::Polar : (is3D_ ? GraphChartKind::Bar3D : GraphChartKind::XY);
  p.title = texts_.title;
  p.subtitles = SubtitleLines();
  p.subtitlesAbove = texts_.subtitlesAbove;
  p.footerLeft = "VESK Team\u00AE";
  p.footerRight = std::string(LoadString(kIdsTitle)) + "\u00AE";
  // A single curve has no legend, and background curves count toward the two.
  p.legendPosition = curves_.size() > 1 ? texts_.legendPosition : kLegendNone;
  p.gridStyle = grid_.lineStyle;
  p.gridInFront = grid_.front != 0;
  p.crosshair = crosshair_;

  const int axes = AxisCount();
  p.xAxis = XAxis();
  for (int i = 0; i < axes; ++i) p.yAxes.push_back(YAxis(i));
  // Stacked graphs get one area per axis; every other layout draws in one area.
  p.areaCount = (layout_ == GraphLayout::StackedGraphs && axes > 1) ? axes : 1;

  // 3D charts take their Y axis from zero to the highest bar and skip all series.
  if (is3D_ && !curves_.empty()) {
    // One bar per cell of the first curve; nothing is drawn when its blocks cannot be found.
    p.legendPosition = kLegendNone;
    p.bars3d = Bar3DOf(*curves_.front());
    p.pointCount = p.bars3d.values.size();
    // Returns the plan with no bars when the layout was not found.
    if (p.pointCount == 0) return p;
    double top = 0;
    for (double v : p.bars3d.values) top = std::max(top, v);
    // Zero is always included, so bars grow from the axis.
    const AxisScale s = ScaleCalculator::Linear(0, top, true, false, false);
    if (p.yAxes.empty()) p.yAxes.emplace_back();
    GraphAxisPlan& v = p.yAxes.front();
    v.min = s.min;
    v.max = s.max;
    v.gridUnit = s.gridUnit;
    v.minorTics = s.minorTics;
    v.title = p.bars3d.valueTitle;
    return p;
  }

  // The chart's point count: the longest curve with its gap points, capped when filtering.
  std::size_t points = 0;
  // The point count covers every curve with its gap points: 1000 points with 3 gaps need 1003.
  for (const PlotableStackObject* c : curves_) {
    std::size_t n = PointsOf(*c);
    if (prefs_.NullGap && c->HasPreciseX() && xQuantity_ == PlotQuantity::Baseline)
      n += CountNullGaps(std::span<const double>(c->xPrecise).first(std::min(n, c->xPrecise.size())));
    points = std::max(points, n);
  }
  // With filtering on, the count is capped, and SeriesOf then decimates any longer curve to fit.
  if (prefs_.FilterPoints) points = std::min(points, kMaxDisplayPoints);
  p.pointCount = points;
  if (points == 0) return p;

  // Bars: three quarters of the first curve's smallest X step.
  double barWidth = 0.5;
  // Example: X at 0, 50 and 100 Hz gives a step of 50 and bars 37.5 wide at scale 1. Zero or
  // negative steps are ignored.
  if (isBar_ && !IsPolar()) {
    const PlotableStackObject& first = *curves_.front();
    const std::size_t n = PointsOf(first);
    double step = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < n; ++i) {
      const double d = first.XAt(i) - first.XAt(i - 1);
      if (d > 0) step = std::min(step, d);
    }
    // Fewer than two points keep the default width of 0.5.
    if (n >= 2 && std::isfinite(step)) barWidth = 0.75 * step * XScaleOf(first);
  }

  // Stacked curves sit in their own areas, so they need no dash styles to tell them apart.
  const bool stacked = layout_ == GraphLayout::StackedGraphs && axes > 1;
  for (std::size_t i = 0; i < curves_.size(); ++i) {
    // Series are planned for every curve, background ones included, in the same order as the
    // legends and axis labels.
    GraphSeriesPlan s = withSamples ? SeriesOf(i, points) : GraphSeriesPlan{};
    s.legend = i < texts_.legendTexts.size() ? texts_.legendTexts[i] : std::string();
    s.readout = ReadoutOf(i);
    s.readout.name = s.legend;
    // The read-out's values carry the unit: the name need not repeat it.
    if (const std::string unit = " (" + s.readout.y.text + ")";
        !s.readout.y.text.empty() && s.readout.name.size() > unit.size() && s.readout.name.ends_with(unit))
      s.readout.name.resize(s.readout.name.size() - unit.size());
    // The read-out name is stripped of a trailing unit: "Ua (kV)" with Y reading "kV" becomes
    // "Ua".
    s.color = CurveColor(i);
    // Dash styles repeat every 12 curves, and only when the preferences ask for them.
    s.lineStyle = (!stacked && prefs_.LineStyles) ? static_cast<int>(i % 12) : 0;
    s.yAxis = AxisOfCurve(i);
    // Series at or past dataCount_ are the provider's background curves.
    s.background = i >= dataCount_;
    // Bars apply to background curves as well. On magnitude-duration graphs, only data curves are
    // drawn as points.
    if (isBar_ && !IsPolar()) {
      s.method = GraphPlotMethod::Bars;
      s.barWidth = barWidth;
    } else if (isMagDur_ && !s.background) {
      s.method = GraphPlotMethod::Points;
    }
    p.series.push_back(std::move(s));
  }

  // Trigger lines (time on X only).
  if (xQuantity_ == PlotQuantity::Baseline && !IsPolar() && !scale_.probX) {
    // On a date axis the trigger sits at the first X plus its offset, turned into days. Otherwise
    // the offset is scaled like X.
    auto triggerX = [&](const PlotableStackObject& c) {
      if (IsDateAxisX()) return SecondsToDateDays(c.XAt(0) + c.triggerOffset);
      return c.triggerOffset * XScaleOf(c);
    };
    if (stacked) {
      // Stacked graphs mark a trigger for each of the first three data curves that has one, in
      // that curve's area.
      for (std::size_t i = 0; i < dataCount_ && i < 3; ++i)
        if (curves_[i]->hasTrigger) p.triggers.push_back({triggerX(*curves_[i]), static_cast<int>(i)});
    } else {
      // Other layouts draw one trigger line, from the first data curve that has a trigger, across
      // all areas.
      for (std::size_t i = 0; i < dataCount_; ++i)
        if (curves_[i]->hasTrigger) {
          p.triggers.push_back({triggerX(*curves_[i]), -1});
          break;
        }
    }
  }
  return p;
}

}  // namespace vesk
