// The sampling operations of waveforms, spectra, scans and X-Y curves: every value array of
// the curve interpolated on a new, evenly spaced X grid (0 outside the curve's X range).
#include <cmath>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/calc/CalcSlotsCommon.h"
#include "vesk32/calc/SignalOps.h"
#include "vesk32/stack/ScanStackObject.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/WaveStackObject.h"
#include "vesk32/stack/XYStackObject.h"

namespace vesk {
namespace calcslots {

// Builds pointCount X values through XAt. Filling stops at the shorter of pointCount and the X
// array, so remaining entries stay 0, and all entries are 0 when the curve has no X array.
std::vector<double> XValues(const PlotableStackObject& c) {
  std::vector<double> xs(c.pointCount);
  for (std::size_t i = 0; i < xs.size() && c.x && i < c.x->size(); ++i) xs[i] = c.XAt(i);
  return xs;
}

// Every sampled curve passes through here: its min and max are recomputed from the new samples,
// then the unit scales are applied.
std::unique_ptr<StackObject> Finish(std::unique_ptr<PlotableStackObject> r) {
  r->RecomputeMinMax();
  r->ApplyUnitScales();
  return r;
}

namespace {

// Makes a new curve of the source's class with grid->count points. It writes the grid as X (float,
// plus double when the curve keeps precise X), then interpolates Y, and Z when both curves have
// it, against the source X. end is the value the last grid point should land on.
std::unique_ptr<StackObject> SampleOn(const PlotableStackObject& src,
                                      const std::optional<calc::SampleGrid>& grid, double end) {
  if (!grid) {
    // The option dialog refuses such grids; reaching here means no usable samples or a grid
    // too large to hold.
    CurrentMessenger().Beep(0);
    CurrentMessenger().Message("VESK", "The sampling grid is empty or too large for this curve.",
                               MessageIcon::Exclamation);
    return nullptr;
  }
  auto r = src.NewOfSameClass();
  if (!r) return StackObject::NotSupported();
  r->pointCount = std::uint32_t(grid->count);
  r->InitLike(src);
  std::vector<double> gx(grid->count);
  // The snap tolerance is relative to the range. For 0..1, a point within 1e-9 of 1 becomes
  // exactly 1.
  const double span = std::fabs(end - grid->first);
  for (std::size_t k = 0; k < gx.size(); ++k) {
    gx[k] = grid->At(k);
    // The last point computed as first + k step may miss the range end by a rounding error.
    if (std::fabs(gx[k] - end) <= 1e-9 * span) gx[k] = end;
    r->x->samples[k] = float(gx[k]);
  }
  if (r->HasPreciseX()) r->xPrecise = gx;
  const auto srcX = XValues(src);
  std::span<const float> sy = src.y->samples;
  // Y is interpolated at the double grid gx, not at the float X just stored.
  PlotableStackObject::Resample(r->y->samples, gx, sy, srcX);
  if (r->z && src.z)
    PlotableStackObject::Resample(r->z->samples, gx, std::span<const float>(src.z->samples), srcX);
  return Finish(std::move(r));
}

// Gives the X value at the last index, used as the range end. A last index that is negative or
// past the end means the final sample, as the index-range rule does; for example, -1 on 100 points
// gives xs[99]. Gives 0 for an empty curve.
double IndexEnd(const std::vector<double>& xs, std::int64_t last) {
  if (xs.empty()) return 0;
  const std::int64_t n = std::int64_t(xs.size());
  return xs[std::size_t(last >= 0 && last < n ? last : n - 1)];
}

}  // namespace

std::unique_ptr<StackObject> IndexStep(const PlotableStackObject& c, std::int64_t first, std::int64_t last,
                                       double step) {
  const auto xs = XValues(c);
  return SampleOn(c, calc::GridByIndexStep(xs, long(first), long(last), step), IndexEnd(xs, last));
}
std::unique_ptr<StackObject> IndexCount(const PlotableStackObject& c, std::int64_t first, std::int64_t last,
                                        std::int64_t points) {
  const auto xs = XValues(c);
  return SampleOn(c, calc::GridByIndexCount(xs, long(first), long(last), long(points)), IndexEnd(xs, last));
}
// The end passed is stop itself, so only a point within the tolerance snaps to it. With 0..1 and
// step 0.3, the grid is 0, 0.3, 0.6, 0.9, and 0.9 stays as is.
std::unique_ptr<StackObject> ValueStep(const PlotableStackObject& c, double start, double stop, double step) {
  return SampleOn(c, calc::GridByValueStep(start, stop, step), stop);
}
std::unique_ptr<StackObject> ValueCount(const PlotableStackObject& c, double start, double stop,
                                        std::int64_t points) {
  return SampleOn(c, calc::GridByValueCount(start, stop, long(points)), stop);
}

}  // namespace calcslots

// Defines the four sampling members of each curve class by forwarding *this to the shared
// functions above, so the four classes listed below sample the same way.
#define VESK_SAMPLING_SLOTS(Class)                                                                        \
  std::unique_ptr<StackObject> Class::SampleIndexStep(std::int64_t first, std::int64_t last, double step) \
      const {                                                                                             \
    return calcslots::IndexStep(*this, first, last, step);                                                \
  }                                                                                                       \
  std::unique_ptr<StackObject> Class::SampleIndexCount(std::int64_t first, std::int64_t last,             \
                                                       std::int64_t points) const {                       \
    return calcslots::IndexCount(*this, first, last, points);                                             \
  }                                                                                                       \
  std::unique_ptr<StackObject> Class::SampleValueStep(double start, double stop, double step) const {     \
    return calcslots::ValueStep(*this, start, stop, step);                                                \
  }                                                                                                       \
  std::unique_ptr<StackObject> Class::SampleValueCount(double start, double stop, std::int64_t points)    \
      const {                                                                                             \
    return calcslots::ValueCount(*this, start, stop, points);                                             \
  }

VESK_SAMPLING_SLOTS(WaveStackObject)
VESK_SAMPLING_SLOTS(SpectrumStackObject)
VESK_SAMPLING_SLOTS(ScanStackObject)
VESK_SAMPLING_SLOTS(XYStackObject)

#undef VESK_SAMPLING_SLOTS

}  // namespace vesk
