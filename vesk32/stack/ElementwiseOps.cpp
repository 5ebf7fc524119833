/*
 * Every operation builds its result the same way: NewResult makes an empty curve of the first
 * operand's class, InitLikeWithX or MergeGrids gives it an X grid and arrays, a loop writes Y (and
 * Z in magnitude-and-phase form) one index at a time, and Finish computes min/max and display
 * scales. Operands are read through Samples and At, so a missing or short array reads as 0 and is
 * never read past its end.
 */
#include "vesk32/stack/ElementwiseOps.h"

#include <cmath>
#include <numbers>

namespace vesk::elementwise {

namespace {

// Decibel limits: a zero divisor gives +30, a zero ratio -30.
constexpr double kDbZeroDivisor = 30.0;
constexpr double kDbZeroRatio = -30.0;

// Examples with factor 20: a = 10, b = 1 gives 20, and so does a = -10. b = 0 gives +30 before any
// division, and a = 0 gives -30 instead of log10(0).
double DbRatio(double a, double b, double factor) {
  if (b == 0.0) return kDbZeroDivisor;
  double r = a / b;
  if (r == 0.0) return kDbZeroRatio;
  // A ratio of opposite signs is a magnitude ratio all the same: log10 of a negative number
  // would put NaN into the curve.
  return factor * std::log10(std::fabs(r));
}

// A null result has already been reported by NotSupported and is passed on as null.
std::unique_ptr<PlotableStackObject> NewResult(const PlotableStackObject& a) {
  std::unique_ptr<PlotableStackObject> r = a.NewOfSameClass();
  if (!r) StackObject::NotSupported();
  return r;
}

std::unique_ptr<StackObject> Finish(std::unique_ptr<PlotableStackObject> r) {
  r->RecomputeMinMax();
  r->ApplyUnitScales();
  return r;
}

// A null array gives an empty span, which At then reads as all zeros.
std::span<const float> Samples(const CurveArrayPtr& a) {
  return a ? std::span<const float>(a->samples) : std::span<const float>();
}

float At(std::span<const float> s, std::size_t i) {
  return i < s.size() ? s[i] : 0.0f;
}

}  // namespace

// Example with h = 0.5 and v = {1, 3, 5}: v becomes {0, 1, 3}, since 0.5 × (1 + 3) / 2 = 1 and 1 +
// 0.5 × (3 + 5) / 2 = 3. Each slot is overwritten with the running sum, so its old value is
// carried in `previous`.
void RunningTrapezoid(std::span<float> v, double h) {
  if (v.empty()) return;
  double sum = 0.0;
  double previous = v[0];
  v[0] = 0.0f;
  for (std::size_t k = 1; k < v.size(); ++k) {
    double current = v[k];
    sum += h * (previous + current) / 2.0;
    previous = current;
    v[k] = float(sum);
  }
}

// The step is half the span of the first two intervals: x = 0, 0.001, 0.002 gives 0.001.
double IntegrationStep(const PlotableStackObject& a, bool usePreciseX) {
  if (a.pointCount <= 2 || !a.x || a.x->size() <= 2) return 1.0;
  if (usePreciseX && a.xPrecise.size() > 2) return (a.xPrecise[2] - a.xPrecise[0]) / 2.0;
  return (double(a.x->samples[2]) - double(a.x->samples[0])) / 2.0;
}

std::unique_ptr<StackObject> ApplyUnary(const PlotableStackObject& a, Unary op, bool complex) {
  auto r = NewResult(a);
  if (!r) return nullptr;
  r->InitLikeWithX(a);
  const std::size_t n = r->pointCount;
  std::span<const float> ay = Samples(a.y), az = Samples(a.z);
  // In real form Z is not written, so it stays as InitLikeWithX made it.
  const bool withPhase = complex && r->z;
  for (std::size_t i = 0; i < n; ++i) {
    const double m = At(ay, i);
    const double p = At(az, i);
    double om = 0.0, op_ = p;
    switch (op) {
      case Unary::Negate:
        om = complex ? m : -m;
        op_ = p + std::numbers::pi;
        break;
      case Unary::Invert:
        // A zero magnitude inverts to 0 instead of infinity.
        om = m == 0.0 ? 0.0 : 1.0 / m;
        op_ = -p;
        break;
      case Unary::Square:
        om = m * m;
        op_ = 2.0 * p;
        break;
      case Unary::SquareRoot:
        om = m < 0.0 ? 0.0 : std::sqrt(m);
        op_ = p / 2.0;
        break;
      case Unary::AbsValue:
        om = std::fabs(m);
        op_ = p;
        break;
    }
    r->y->samples[i] = float(om);
    if (withPhase) r->z->samples[i] = float(op_);
  }
  return Finish(std::move(r));
}

std::unique_ptr<StackObject> ApplyBinary(const PlotableStackObject& a, const StackObject* other,
                                         bool useCurve, double c, Binary op, bool complex) {
  const PlotableStackObject* b = nullptr;
  // The constant `c` takes the curve's place unless a curve is both asked for and given. An
  // `other` that is not plotable ends in NotSupported.
  if (useCurve && other != nullptr) {
    b = dynamic_cast<const PlotableStackObject*>(other);
    if (b == nullptr) return StackObject::NotSupported();
  }
  auto r = NewResult(a);
  if (!r) return nullptr;

  std::span<const float> ay, az, by, bz;
  PlotableStackObject::AlignedOperands aligned;
  if (b != nullptr) {
    // Both operands are resampled onto the result's grid, which is the union of both grids, or a's
    // grid when they match. After this, index i means the same X in a, b and the result.
    const bool differed = r->MergeGrids(a, *b);
    aligned = r->AlignOperands(differed, a, *b, complex);
    ay = aligned.a.y;
    az = aligned.a.z;
    by = aligned.b.y;
    bz = aligned.b.z;
  } else {
    r->InitLikeWithX(a);
    ay = Samples(a.y);
    az = Samples(a.z);
  }
  // Magnitude-and-phase form writes Z at every index, so the result gets a Z array even when a had
  // none.
  if (complex && !r->z) r->z = std::make_unique<CurveArray>(r->pointCount);

  const std::size_t n = r->pointCount;
  for (std::size_t i = 0; i < n; ++i) {
    const double ma = At(ay, i);
    const double mb = b ? double(At(by, i)) : c;
    double m = 0.0;
    double p = 0.0;
    if (!complex) {
      switch (op) {
        case Binary::Add:
          m = ma + mb;
          break;
        case Binary::Subtract:
          m = ma - mb;
          break;
        case Binary::Multiply:
        case Binary::Power:
        case Binary::Energy:
          m = ma * mb;
          break;
        // A zero divisor gives 0, for a curve and for a constant alike.
        case Binary::Divide:
          m = mb == 0.0 ? 0.0 : ma / mb;
          break;
        case Binary::VIdB:
          m = DbRatio(ma, mb, 20.0);
          break;
        case Binary::PwrdB:
          m = DbRatio(ma, mb, 10.0);
          break;
      }
      r->y->samples[i] = float(m);
      continue;
    }
    const double pa = At(az, i);
    const double pb = b ? double(At(bz, i)) : 0.0;
    switch (op) {
      case Binary::Add:
      case Binary::Subtract: {
        const double sign = op == Binary::Add ? 1.0 : -1.0;
        // Magnitude and phase are turned into real and imaginary parts, added, and turned back.
        // Example: 1 at phase 0 plus 1 at phase pi/2 gives re = 1, im = 1, magnitude sqrt(2) and
        // phase pi/4.
        double re = ma * std::cos(pa), im = ma * std::sin(pa);
        if (b) {
          re += sign * mb * std::cos(pb);
          im += sign * mb * std::sin(pb);
        } else {
          re += sign * c;  // a constant acts on the real part only
        }
        m = std::sqrt(re * re + im * im);
        p = (re == 0.0 && im == 0.0) ? 0.0 : std::atan2(im, re);
        break;
      }
      case Binary::Multiply:
      case Binary::Power:
      case Binary::Energy:
        m = ma * mb;
        // Magnitudes multiply and phases add; a constant leaves a's phase as it is.
        p = b ? pa + pb : pa;
        break;
      case Binary::Divide:
        m = mb == 0.0 ? 0.0 : ma / mb;
        p = b ? pa - pb : pa;
        break;
      case Binary::VIdB:
        m = DbRatio(ma, mb, 20.0);
        p = pa;
        break;
      case Binary::PwrdB:
        m = DbRatio(ma, mb, 10.0);
        p = pa;
        break;
    }
    r->y->samples[i] = float(m);
    r->z->samples[i] = float(p);
  }

  // Power and Energy are computed exactly as Multiply in the loop. They differ only here: in the
  // quantity, and for Energy in the running integral, whose step comes from the merged grid.
  switch (op) {
    case Binary::Power:
      r->units[1].quantityId = kQtyInstantaneousPower;
      break;
    case Binary::Energy:
      r->units[1].quantityId = kQtyEnergy;
      RunningTrapezoid(r->y->samples, IntegrationStep(*r, true));
      break;
    case Binary::VIdB:
    case Binary::PwrdB:
      r->units[1].quantityId = kQtyDbRelative;
      break;
    default:
      break;
  }
  return Finish(std::move(r));
}

std::unique_ptr<StackObject> Integrate(const PlotableStackObject& a, bool squareFirst, bool integrateZ,
                                       bool usePreciseX, std::uint16_t yQuantity) {
  auto r = NewResult(a);
  if (!r) return nullptr;
  r->InitLikeWithX(a);
  // The result gets a's Y, padded with zeros or cut to the X length.
  if (a.y) r->y->samples = a.y->samples;
  r->y->samples.resize(r->pointCount, 0.0f);
  if (squareFirst)
    for (float& v : r->y->samples) v = float(double(v) * double(v));
  const double h = IntegrationStep(a, usePreciseX);
  RunningTrapezoid(r->y->samples, h);
  // Z is integrated with the same step, and only when asked for and both curves have a Z array.
  if (integrateZ && a.z && r->z) {
    r->z->samples = a.z->samples;
    r->z->samples.resize(r->pointCount, 0.0f);
    RunningTrapezoid(r->z->samples, h);
  }
  if (yQuantity != 0) r->units[1].quantityId = yQuantity;
  return Finish(std::move(r));
}

std::unique_ptr<StackObject> XYCombine(const PlotableStackObject& a, const StackObject& other) {
  const auto* b = dynamic_cast<const PlotableStackObject*>(&other);
  if (b == nullptr) return StackObject::NotSupported();
  auto r = NewResult(a);
  if (!r) return nullptr;
  const bool differed = r->MergeGrids(a, *b);
  {
    // a's Y becomes the X samples and b's Y becomes the Y samples, each padded with zeros to the
    // merged length.
    auto aligned = r->AlignOperands(differed, a, *b, false);
    std::vector<float> xs(aligned.a.y.begin(), aligned.a.y.end());
    std::vector<float> ys(aligned.b.y.begin(), aligned.b.y.end());
    xs.resize(r->pointCount, 0.0f);
    ys.resize(r->pointCount, 0.0f);
    r->x->samples = std::move(xs);
    r->y->samples = std::move(ys);
  }
  r->units[0] = a.units[1];
  r->units[1] = b->units[1];
  // X now holds a's Y values rather than positions, so the precise X no longer applies.
  r->xPrecise.clear();
  return Finish(std::move(r));
}

}  // namespace vesk::elementwise
