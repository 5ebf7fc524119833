#include "vesk32/stack/stats/ProbabilityCurves.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Messenger.h"

namespace vesk {

namespace {

// |v| / B of every finite value; missing (NaN) and infinite values cannot be placed on an
// axis and are left out.
std::vector<double> PerUnitSamples(std::span<const double> values, double base) {
  std::vector<double> x;
  x.reserve(values.size());
  for (double v : values)
    if (std::isfinite(v)) x.push_back(std::fabs(v) / base);
  return x;
}

void TellNoValues() {
  ShowText("There are no values to build the curve from.", MessageIcon::Exclamation);
}

// X in the source's quantity and prefix, Y in percent; the source's base kept aside.
void SetUpLike(SampleCurveStackObject& c, const StackObject& source) {
  c.units[0] = source.units[0];
  c.units[1] = AxisUnit::Make(kPrefixNone, kQtyProbability);
  c.sourceBase = source.bases[0];
}

}  // namespace

double SampleBase(const StackObject& source) {
  const PerUnitBase& b = source.bases[0];
  if (!b.enabled) return 1.0;
  const double e = b.Effective();
  // A zero or broken base would make every sample infinite: count it as no base.
  return std::isfinite(e) && e != 0.0 ? std::fabs(e) : 1.0;
}

std::unique_ptr<ProbabilityStackObject> MakeCumulativeProbability(std::span<const double> values,
                                                                  const StackObject& source) {
  const double base = SampleBase(source);
  std::vector<double> x = PerUnitSamples(values, base);
  if (x.empty()) {
    TellNoValues();
    return nullptr;
  }
  std::sort(x.begin(), x.end());
  const std::size_t n = x.size();
  auto c = std::make_unique<ProbabilityStackObject>();
  SetUpLike(*c, source);
  c->Allocate(std::uint32_t(n));
  // Y_i = 100 i / (N - 1): from 0 to 100 %. A single sample is at 100 %: every value lies at
  // or below it.
  const double step = n > 1 ? 100.0 / double(n - 1) : 0.0;
  // The arrays are written through their vectors: indexing the shared sample store checks
  // for sharing at every write.
  std::vector<float>& xs = c->x->samples.Mutable();
  std::vector<float>& ys = c->y->samples.Mutable();
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = float(x[i] * base);
    ys[i] = n > 1 ? float(100.0 - step * double(n - 1 - i)) : 100.0f;
  }
  c->samples = std::move(x);
  c->RecomputeMinMax();
  c->ApplyUnitScales();
  return c;
}

std::unique_ptr<HistogramStackObject> MakeProbabilityDistribution(std::span<const double> values,
                                                                  const StackObject& source,
                                                                  double increment) {
  if (!(increment > 0.0) || !std::isfinite(increment)) {
    ShowText("The discretization increment must be greater than zero.", MessageIcon::Exclamation);
    return nullptr;
  }
  const double base = SampleBase(source);
  std::vector<double> x = PerUnitSamples(values, base);
  if (x.empty()) {
    TellNoValues();
    return nullptr;
  }
  const double largest = *std::max_element(x.begin(), x.end());
  double d = increment;
  double bins = largest / d;
  if (bins > 300.0) {
    d = largest * 0.005;
    bins = 200.0;
  }
  const std::size_t last = std::size_t(std::floor(bins));
  auto c = std::make_unique<HistogramStackObject>();
  SetUpLike(*c, source);
  c->Allocate(std::uint32_t(last + 1));
  std::vector<float>& xs = c->x->samples.Mutable();
  for (std::size_t k = 0; k <= last; ++k) xs[k] = float((double(k) + 0.5) * d * base);
  const double share = 100.0 / double(x.size());
  std::vector<double> y(last + 1, 0.0);
  for (double v : x) {
    // Rounding may put the largest sample just past the last bin: it belongs to it.
    const std::size_t k = std::min(last, std::size_t(std::floor(v / d)));
    y[k] += share;
  }
  std::vector<float>& ys = c->y->samples.Mutable();
  for (std::size_t k = 0; k <= last; ++k) ys[k] = float(y[k]);
  c->samples = std::move(x);
  c->RecomputeMinMax();
  c->ApplyUnitScales();
  return c;
}

}  // namespace vesk
