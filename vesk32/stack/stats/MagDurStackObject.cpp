#include "vesk32/stack/stats/MagDurStackObject.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vesk {

namespace {

constexpr std::uint16_t kQtyDuration = 2145, kQtyPercent = 2144;

// The first `n` stored samples of an array (fewer when the array is shorter).
void AppendSamples(std::vector<float>& out, const CurveArrayPtr& a, std::size_t n) {
  if (!a) return;
  n = std::min(n, a->samples.size());
  out.insert(out.end(), a->samples.data(), a->samples.data() + n);
}

}  // namespace

MagDurStackObject::MagDurStackObject() {
  typeCode = kTypeMagDur;
  axisCount = 2;
  units[0] = AxisUnit::Make(kPrefixNone, kQtyDuration);
  units[1] = AxisUnit::Make(kPrefixNone, kQtyPercent);
  bases[0].labelId = kBaseLabelX;
  bases[1].labelId = kBaseLabelYMag;
}

MagDurStackObject::MagDurStackObject(std::uint32_t n) : MagDurStackObject() {
  pointCount = n;
  x = std::make_unique<CurveArray>(n);
  y = std::make_unique<CurveArray>(n);
}

std::unique_ptr<PlotableStackObject> MagDurStackObject::NewOfSameClass() const {
  return std::make_unique<MagDurStackObject>();
}

std::unique_ptr<StackObject> MagDurStackObject::Add(const StackObject* other, bool useCurve, double) const {
  const auto* b = useCurve ? dynamic_cast<const PlotableStackObject*>(other) : nullptr;
  if (!b || b->typeCode != kTypeMagDur) return NotSupported();
  // A curve whose arrays are shorter than its count contributes what it holds, so durations
  // and magnitudes stay paired.
  auto held = [](const PlotableStackObject& c) {
    std::size_t n = c.pointCount;
    if (!c.x || !c.y) return std::size_t{0};
    return std::min({n, c.x->samples.size(), c.y->samples.size()});
  };
  const std::size_t na = held(*this), nb = held(*b);
  std::vector<float> xs, ys;
  xs.reserve(na + nb);
  ys.reserve(na + nb);
  AppendSamples(xs, x, na);
  AppendSamples(xs, b->x, nb);
  AppendSamples(ys, y, na);
  AppendSamples(ys, b->y, nb);

  auto r = std::make_unique<MagDurStackObject>();
  // The first curve's quantities, without prefixes or bases: the values are copied as stored.
  r->units[0] = AxisUnit::Make(kPrefixNone, units[0].quantityId);
  r->units[1] = AxisUnit::Make(kPrefixNone, units[1].quantityId);
  r->pointCount = static_cast<std::uint32_t>(xs.size());
  r->x = std::make_unique<CurveArray>(std::move(xs));
  r->y = std::make_unique<CurveArray>(std::move(ys));
  return r;
}

void MagDurStackObject::ComputeSummary() {
  SetSummary(nullptr);
}

}  // namespace vesk
