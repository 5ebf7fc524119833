/*
 * Does the grid work the element-wise kernels rely on. It sets up a result curve's arrays and
 * units from a source, decides whether two curves share an X grid, merges two grids into their
 * sorted union, and resamples operands onto the result's grid by linear interpolation. The
 * element-wise methods at the end only choose the real or magnitude-and-phase form from
 * ElementwiseForm and pass the work to ElementwiseOps.
 */
#include "vesk32/stack/PlotableStackObject.h"

#include <algorithm>
#include <cmath>

#include "vesk32/stack/ElementwiseOps.h"

namespace vesk {

namespace {

std::span<const float> Samples(const CurveArrayPtr& a) {
  return a ? std::span<const float>(a->samples) : std::span<const float>();
}

void ResetBase(PerUnitBase& b, std::uint16_t label) {
  b = PerUnitBase{};
  b.labelId = label;
}

// Linear interpolation of ascending (srcX, srcY) at each target; 0 outside the source range.
// The walk restarts when a target steps back, so unsorted input can never read out of range.
template <typename X>
void ResampleValid(std::span<float> out, std::span<const X> targetX, std::span<const float> srcY,
                   std::span<const X> srcX) {
  // Only source pairs present in both arrays count. Outputs past the shorter of out and targetX
  // are set to 0 after the loop.
  const std::size_t m = std::min(srcX.size(), srcY.size());
  const std::size_t n = std::min(out.size(), targetX.size());
  std::size_t j = 0;
  X previous{};
  for (std::size_t i = 0; i < n; ++i) {
    const X t = targetX[i];
    // The negated comparisons also send a NaN target to 0.
    if (m == 0 || !(t >= srcX[0]) || !(t <= srcX[m - 1])) {
      out[i] = 0.0f;
      continue;
    }
    // j only moves forward while the targets ascend, so an ascending target list costs a single
    // pass over the source.
    if (i > 0 && t < previous) j = 0;
    previous = t;
    while (j < m && srcX[j] < t) ++j;
    if (j >= m) j = m - 1;
    // Example: srcX = {0, 1, 2}, srcY = {0, 10, 20}, t = 0.5. j stops at 1, x0 = 0 and x1 = 1, so
    // the result is 0 + 0.5 × 10 = 5. A target equal to a source X takes that Y directly.
    if (t == srcX[j] || j == 0) {
      out[i] = srcY[j];
    } else {
      const double x0 = double(srcX[j - 1]), x1 = double(srcX[j]);
      const double y0 = srcY[j - 1], y1 = srcY[j];
      out[i] = float(y0 + (double(t) - x0) * (y1 - y0) / (x1 - x0));
    }
  }
  for (std::size_t i = n; i < out.size(); ++i) out[i] = 0.0f;
}

// Missing samples (NaN in X or Y) are left out: the curve is interpolated between the valid
// samples on either side, and is 0 before the first and after the last valid one.
template <typename X>
void ResampleSkippingNaN(std::span<float> out, std::span<const X> targetX, std::span<const float> srcY,
                         std::span<const X> srcX) {
  const std::size_t m = std::min(srcX.size(), srcY.size());
  bool anyNaN = false;
  for (std::size_t k = 0; k < m && !anyNaN; ++k) anyNaN = std::isnan(srcY[k]) || std::isnan(double(srcX[k]));
  // Without any NaN the source is used in place; only otherwise are the valid pairs copied out.
  if (!anyNaN) {
    ResampleValid<X>(out, targetX, srcY.first(m), srcX.first(m));
    return;
  }
  std::vector<X> vx;
  std::vector<float> vy;
  for (std::size_t k = 0; k < m; ++k) {
    if (std::isnan(srcY[k]) || std::isnan(double(srcX[k]))) continue;
    vx.push_back(srcX[k]);
    vy.push_back(srcY[k]);
  }
  ResampleValid<X>(out, targetX, vy, vx);
}

// Sorted union of two ascending sequences; values equal in both are taken once; NaN skipped.
template <typename X>
std::vector<X> Union(std::span<const X> a, std::span<const X> b) {
  std::vector<X> u;
  u.reserve(a.size() + b.size());
  std::size_t i = 0, j = 0;
  auto nan = [](X v) { return std::isnan(double(v)); };
  // Example: a = {0, 1, 2} and b = {1, 1.5, 3} give {0, 1, 1.5, 2, 3}. Equality is exact, so
  // values that differ in their last bit are both kept.
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && nan(a[i])) {
      ++i;
      continue;
    }
    if (j < b.size() && nan(b[j])) {
      ++j;
      continue;
    }
    if (j >= b.size() || (i < a.size() && a[i] < b[j])) {
      u.push_back(a[i++]);
    } else if (i >= a.size() || b[j] < a[i]) {
      u.push_back(b[j++]);
    } else {
      u.push_back(a[i]);
      ++i;
      ++j;
    }
  }
  return u;
}

}  // namespace

void PlotableStackObject::Resize(std::uint32_t n) {
  // The same size keeps the data. Any other size resets every present array, zeroes the precise X
  // when there is one, and sets both ratios back to 1 on side 'P'.
  if (n == pointCount) return;
  pointCount = n;
  for (auto* a : {&x, &y, &z})
    if (*a) (*a)->Reset(n);
  if (!xPrecise.empty()) xPrecise.assign(n, 0.0);
  primaryRatio = secondaryRatio = 1.0;
  ratioSide = 'P';
}

void PlotableStackObject::RecomputeMinMax() {
  for (auto* a : {&x, &y, &z})
    if (*a) (*a)->ComputeMinMax();
}

void PlotableStackObject::ApplyUnitScales() {
  CurveArray* arrays[3] = {x.get(), y.get(), z.get()};
  for (int i = 0; i < 3; ++i) {
    if (!arrays[i]) continue;
    double b = 1.0;
    // A base counts only when enabled and its effective value is non-zero, and a zero multiplier
    // counts as 1. Example: base 230 with form 0 and multiplier 1 gives a scale of 1/230, so a
    // stored 460 is shown as 2.
    if (bases[i].enabled) {
      double e = bases[i].Effective();
      if (e != 0.0) b = e;
    }
    double m = units[i].multiplier != 0.0 ? units[i].multiplier : 1.0;
    arrays[i]->displayScale = float((1.0 / b) / m);
  }
  ComputeSummary();
}

void PlotableStackObject::CopyAxisSetup(const PlotableStackObject& src) {
  // A time X axis keeps its whole unit. Other X quantities, and the Y and Z quantities, keep only
  // the quantity, with the prefix cleared.
  if (src.units[0].quantityId == kQtyTime) {
    units[0] = src.units[0];
  } else {
    units[0].SetNoPrefix();
    units[0].quantityId = src.units[0].quantityId;
  }
  for (int i = 1; i < 3; ++i) {
    units[i].SetNoPrefix();
    units[i].quantityId = src.units[i].quantityId;
  }
  // The X base carries over; the Y and Z bases go back to their defaults.
  bases[0] = src.bases[0];
  ResetBase(bases[1], kBaseLabelYMag);
  ResetBase(bases[2], kBaseLabelYMag);
  hasTrigger = src.hasTrigger;
  triggerOffset = src.triggerOffset;
}

// pointCount must already be set, because every array is allocated at that length. A Z array and a
// precise X are created only when the source has them.
void PlotableStackObject::InitLike(const PlotableStackObject& src) {
  CopyAxisSetup(src);
  axisCount = src.axisCount;
  x = std::make_unique<CurveArray>(pointCount);
  y = std::make_unique<CurveArray>(pointCount);
  z = src.z ? std::make_unique<CurveArray>(pointCount) : nullptr;
  if (src.HasPreciseX())
    xPrecise.assign(pointCount, 0.0);
  else
    xPrecise.clear();
  hasSourceInfo = src.hasSourceInfo;
  sourceInfo = src.sourceInfo;
}

void PlotableStackObject::InitLikeWithX(const PlotableStackObject& src) {
  pointCount = std::uint32_t(src.x ? src.x->size() : 0);
  InitLike(src);
  if (src.x) {
    x->samples = src.x->samples;
    x->ComputeMinMax();
  }
  // A precise X of another length is not copied, and the zeros from InitLike remain.
  if (src.HasPreciseX() && src.xPrecise.size() == pointCount) xPrecise = src.xPrecise;
}

bool PlotableStackObject::SameGrid(const PlotableStackObject& other) const {
  const std::size_t n = pointCount;
  if (n == 0 || other.pointCount != n) return false;
  if (HasPreciseX()) {
    if (!other.HasPreciseX() || xPrecise.size() != n || other.xPrecise.size() != n) return false;
    if (xPrecise.front() != other.xPrecise.front() || xPrecise.back() != other.xPrecise.back()) return false;
    // With precise X both ends must match exactly and every point must lie within 1e-8 of the
    // span: a span of 0 to 0.1 allows 1e-9, and a zero span falls back to 1e-8. The comparison
    // below is negated so that a NaN on either side counts as a mismatch.
    double t = 1e-8 * std::fabs(xPrecise.back() - xPrecise.front());
    if (t == 0.0) t = 1e-8;
    for (std::size_t i = 0; i < n; ++i)
      if (!(std::fabs(xPrecise[i] - other.xPrecise[i]) <= t)) return false;
    return true;
  }
  if (!x || !other.x || x->size() != n || other.x->size() != n) return false;
  // Without precise X the points are compared in display units (sample × displayScale). Equal
  // positions stored with different scales therefore still match.
  const double s1 = x->displayScale, s2 = other.x->displayScale;
  double t = std::fabs(double(x->samples.back()) - double(x->samples.front())) * s1 * 1e-8;
  if (t == 0.0) t = 1e-8;
  for (std::size_t i = 0; i < n; ++i)
    if (!(std::fabs(double(x->samples[i]) * s1 - double(other.x->samples[i]) * s2) <= t)) return false;
  return true;
}

bool PlotableStackObject::MergeGrids(const PlotableStackObject& a, const PlotableStackObject& b) {
  // A shared grid is copied from a, with its ratios. Returning false lets AlignOperands use the
  // operands' arrays as they are.
  if (a.SameGrid(b)) {
    pointCount = a.pointCount;
    InitLike(a);
    x->samples = a.x->samples;
    if (a.HasPreciseX()) xPrecise = a.xPrecise;
    primaryRatio = a.primaryRatio;
    secondaryRatio = a.secondaryRatio;
    ratioSide = a.ratioSide;
    return false;
  }
  if (a.HasPreciseX() && b.HasPreciseX()) {
    std::vector<double> u = Union<double>(a.xPrecise, b.xPrecise);
    pointCount = std::uint32_t(u.size());
    InitLike(a);
    xPrecise = std::move(u);
    // With both precise, the merged positions live in xPrecise and the float X holds only the
    // indices 0, 1, 2 and so on.
    for (std::size_t i = 0; i < pointCount; ++i) x->samples[i] = float(i);
  } else {
    std::vector<float> u = Union<float>(Samples(a.x), Samples(b.x));
    pointCount = std::uint32_t(u.size());
    InitLike(a);
    // When a has precise X and b does not, the precise X is filled from the float union.
    if (!xPrecise.empty()) xPrecise.assign(u.begin(), u.end());
    x->samples = std::move(u);
  }
  return true;
}

void PlotableStackObject::Resample(std::span<float> out, std::span<const float> targetX,
                                   std::span<const float> srcY, std::span<const float> srcX) {
  ResampleSkippingNaN<float>(out, targetX, srcY, srcX);
}

void PlotableStackObject::Resample(std::span<float> out, std::span<const double> targetX,
                                   std::span<const float> srcY, std::span<const double> srcX) {
  ResampleSkippingNaN<double>(out, targetX, srcY, srcX);
}

PlotableStackObject::AlignedValues PlotableStackObject::AlignOperand(bool gridsDiffered,
                                                                     const PlotableStackObject& operand,
                                                                     bool wantZ) const {
  AlignedValues v;
  const std::size_t n = pointCount;
  std::span<const float> oy = Samples(operand.y), oz = Samples(operand.z);
  const bool haveZ = wantZ && operand.z;
  const bool sizesAgree = oy.size() == n && (!haveZ || oz.size() == n);
  // On an unchanged grid with matching lengths the spans point into the operand's own arrays
  // without copying, so the operand must outlive the returned spans.
  if (!gridsDiffered && sizesAgree) {
    v.y = oy;
    if (haveZ) v.z = oz;
    return v;
  }
  // The precise X are used only when both curves have them and the result's has its full length;
  // otherwise the float X are interpolated.
  const bool precise = HasPreciseX() && operand.HasPreciseX() && xPrecise.size() == n;
  auto resample = [&](std::vector<float>& out, std::span<const float> src) {
    out.assign(n, 0.0f);
    if (precise)
      Resample(out, std::span<const double>(xPrecise), src, std::span<const double>(operand.xPrecise));
    else
      Resample(out, Samples(x), src, Samples(operand.x));
  };
  resample(v.ownY, oy);
  v.y = v.ownY;
  if (haveZ) {
    resample(v.ownZ, oz);
    v.z = v.ownZ;
  }
  return v;
}

PlotableStackObject::AlignedOperands PlotableStackObject::AlignOperands(bool gridsDiffered,
                                                                        const PlotableStackObject& a,
                                                                        const PlotableStackObject& b,
                                                                        bool wantZ) const {
  AlignedOperands r;
  r.a = AlignOperand(gridsDiffered, a, wantZ);
  r.b = AlignOperand(gridsDiffered, b, wantZ);
  return r;
}

// --- element-wise slots ---------------------------------------------------------------------

namespace ew = elementwise;

namespace {

using ValueForm = PlotableStackObject::ValueForm;

std::unique_ptr<StackObject> Binary(const PlotableStackObject& a, ValueForm form, const StackObject* other,
                                    bool useCurve, double c, ew::Binary op) {
  // An unsupported form ends in NotSupported; MagnitudePhase selects the complex form of the
  // kernel.
  if (form == ValueForm::Unsupported) return StackObject::NotSupported();
  return ew::ApplyBinary(a, other, useCurve, c, op, form == ValueForm::MagnitudePhase);
}

std::unique_ptr<StackObject> Unary(const PlotableStackObject& a, ValueForm form, ew::Unary op) {
  if (form == ValueForm::Unsupported) return StackObject::NotSupported();
  return ew::ApplyUnary(a, op, form == ValueForm::MagnitudePhase);
}

}  // namespace

std::unique_ptr<StackObject> PlotableStackObject::Add(const StackObject* other, bool useCurve,
                                                      double c) const {
  return Binary(*this, ElementwiseForm(), other, useCurve, c, ew::Binary::Add);
}
std::unique_ptr<StackObject> PlotableStackObject::Subtract(const StackObject* other, bool useCurve,
                                                           double c) const {
  return Binary(*this, ElementwiseForm(), other, useCurve, c, ew::Binary::Subtract);
}
std::unique_ptr<StackObject> PlotableStackObject::Multiply(const StackObject* other, bool useCurve,
                                                           double c) const {
  return Binary(*this, ElementwiseForm(), other, useCurve, c, ew::Binary::Multiply);
}
std::unique_ptr<StackObject> PlotableStackObject::Divide(const StackObject* other, bool useCurve,
                                                         double c) const {
  return Binary(*this, ElementwiseForm(), other, useCurve, c, ew::Binary::Divide);
}
std::unique_ptr<StackObject> PlotableStackObject::Negate() const {
  return Unary(*this, ElementwiseForm(), ew::Unary::Negate);
}
std::unique_ptr<StackObject> PlotableStackObject::Invert() const {
  return Unary(*this, ElementwiseForm(), ew::Unary::Invert);
}
std::unique_ptr<StackObject> PlotableStackObject::Square() const {
  return Unary(*this, ElementwiseForm(), ew::Unary::Square);
}
std::unique_ptr<StackObject> PlotableStackObject::SquareRoot() const {
  return Unary(*this, ElementwiseForm(), ew::Unary::SquareRoot);
}
std::unique_ptr<StackObject> PlotableStackObject::AbsValue() const {
  return Unary(*this, ElementwiseForm(), ew::Unary::AbsValue);
}
// `other` null: the constant is the divisor.
std::unique_ptr<StackObject> PlotableStackObject::VIdBRatio(const StackObject* other, double c) const {
  // A given curve is always the divisor; without one, the constant is.
  return Binary(*this, ElementwiseForm(), other, other != nullptr, c, ew::Binary::VIdB);
}
std::unique_ptr<StackObject> PlotableStackObject::PwrdBRatio(const StackObject* other, double c) const {
  return Binary(*this, ElementwiseForm(), other, other != nullptr, c, ew::Binary::PwrdB);
}

}  // namespace vesk
