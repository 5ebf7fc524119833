/*
 * Builds small wave and spectrum curves for the stack tests and reads their samples back.
 * MakeWave, MakeSpectrum and MakeSine all end in Fill, which resizes the curve, gives it its
 * arrays and point count, then recomputes min and max before applying unit scales. P casts a stack
 * entry to its plotable form, and Xs and Ys read its X or Y samples through it.
 */
#pragma once
// Small curves for the stack tests.
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "vesk32/stack/ScanStackObject.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/WaveStackObject.h"
#include "vesk32/stack/XYStackObject.h"

namespace vesk::test {

template <typename Curve>
void Fill(Curve& c, const std::vector<float>& xs, const std::vector<float>& ys,
          const std::vector<float>& zs = {}) {
  // Resize runs first because it renews the arrays and resets scales and ratios, as
  // ResizeGivesFreshArrays shows, so the arrays given here must be set after it.
  c.Resize(std::uint32_t(xs.size()));
  c.x = std::make_unique<CurveArray>(std::vector<float>(xs));
  c.y = std::make_unique<CurveArray>(std::vector<float>(ys));
  // Z is set only when given, so a wave keeps no Z array; MakeSpectrum always passes phases here.
  if (!zs.empty()) c.z = std::make_unique<CurveArray>(std::vector<float>(zs));
  c.pointCount = std::uint32_t(xs.size());
  c.RecomputeMinMax();
  c.ApplyUnitScales();
}

inline std::unique_ptr<WaveStackObject> MakeWave(const std::vector<float>& xs, const std::vector<float>& ys,
                                                 std::uint16_t quantity = kQtyVoltage) {
  auto w = std::make_unique<WaveStackObject>(quantity);
  Fill(*w, xs, ys);
  return w;
}

inline std::unique_ptr<SpectrumStackObject> MakeSpectrum(const std::vector<float>& f,
                                                         const std::vector<float>& m,
                                                         std::vector<float> p = {}) {
  auto s = std::make_unique<SpectrumStackObject>();
  s->units[1].quantityId = kQtyVoltage;
  // A spectrum without phases gets one zero phase per frequency, e.g. f = {0, 60} gives p = {0,
  // 0}, so Z always matches X in length.
  if (p.empty()) p.assign(f.size(), 0.0f);
  Fill(*s, f, m, p);
  return s;
}

// `periods` whole periods of A sin(2 pi t) sampled `perPeriod` times per period.
inline std::unique_ptr<WaveStackObject> MakeSine(double amplitude, int periods, int perPeriod) {
  std::vector<float> xs, ys;
  for (int i = 0; i < periods * perPeriod; ++i) {
    // t steps by 1/perPeriod, so MakeSine(1, 2, 4) gives t = 0, 0.25, ... 1.75 and y = 0, 1, about
    // 0, -1, and so on; the end of the last period is not sampled.
    double t = double(i) / perPeriod;
    xs.push_back(float(t));
    ys.push_back(float(amplitude * std::sin(2 * std::numbers::pi * t)));
  }
  return MakeWave(xs, ys);
}

inline const PlotableStackObject& P(const std::unique_ptr<StackObject>& s) {
  // A reference dynamic_cast throws std::bad_cast when the entry is not plotable, failing the test
  // instead of reading through a null.
  return dynamic_cast<const PlotableStackObject&>(*s);
}

// Returns a copy, so a test may keep the samples after the curve is gone.
inline std::vector<float> Ys(const std::unique_ptr<StackObject>& s) {
  return P(s).y->samples;
}
inline std::vector<float> Xs(const std::unique_ptr<StackObject>& s) {
  return P(s).x->samples;
}

}  // namespace vesk::test
