// The calculator's waveform operations: Fourier transforms, filters, window function, time
// shift, correlations, transfer and coherence functions; and the spectrum's IDFT.
#include <cmath>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/calc/CalcSlotsCommon.h"
#include "vesk32/calc/Fourier.h"
#include "vesk32/calc/OperationParams.h"
#include "vesk32/calc/SignalOps.h"
#include "vesk32/stack/ScanStackObject.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/TrendStackObject.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

using calcslots::Finish;
using calcslots::SamplesOf;

// Y quantity given to the scan built by TransferFunction below.
constexpr std::uint16_t kQtyImpedance = 2128;

// Moves the samples into a newly allocated CurveArray; every result array below is built this way.
std::unique_ptr<CurveArray> ArrayOf(std::vector<float> v) {
  return std::make_unique<CurveArray>(std::move(v));
}

// Results whose X axis is not the operand's time keep its source information but not its
// trigger (a time mark on a frequency axis would mislead).
void CopySource(PlotableStackObject& r, const PlotableStackObject& src) {
  r.hasSourceInfo = src.hasSourceInfo;
  r.sourceInfo = src.sourceInfo;
}

// The second operand of a two-waveform operation, or null after the not-supported message.
const WaveStackObject* SecondWave(const StackObject& other) {
  // The other operand qualifies only as a waveform with both X and Y arrays, since callers then
  // read b->y without further checks.
  const auto* w = dynamic_cast<const WaveStackObject*>(&other);
  if (!w || !w->x || !w->y) StackObject::NotSupported();
  // Null makes each caller return null without building a result.
  return w && w->x && w->y ? w : nullptr;
}

bool TimeStep(const PlotableStackObject& c, double& dt) {
  // dt is the spacing of the first two X values, e.g. X 0.0 and 0.0005 give dt = 0.0005 s. Fewer
  // than two points, or equal or descending X, leave dt <= 0, which beeps, warns and returns
  // false.
  dt = c.pointCount >= 2 ? c.XAt(1) - c.XAt(0) : 0.0;
  if (dt > 0) return true;
  CurrentMessenger().Beep(0);
  CurrentMessenger().Message("VESK",
                             "Could not determine a positive time step from the first two data points.",
                             MessageIcon::Exclamation);
  return false;
}

// A copy of the waveform's grid with new Y samples.
std::unique_ptr<StackObject> WithY(const WaveStackObject& w, std::vector<float> y) {
  auto r = std::make_unique<WaveStackObject>();
  // The result keeps the operand's X grid; only Y is replaced.
  r->InitLikeWithX(w);
  r->y->samples = std::move(y);
  // Y is padded with zeros or cut so it always has pointCount samples.
  r->y->samples.resize(r->pointCount, 0.0f);
  return Finish(std::move(r));
}

std::unique_ptr<StackObject> SpectrumFrom(const PlotableStackObject& w, calc::SpectrumData&& d) {
  // The point count is the magnitude count; the Y quantity comes from the operand's Y axis.
  const auto n = std::uint32_t(d.mag.size());
  auto s = std::make_unique<SpectrumStackObject>(n, w.units[1].quantityId, ArrayOf(std::move(d.freq)),
                                                 ArrayOf(std::move(d.mag)), ArrayOf(std::move(d.phase)));
  // The transform's metadata is kept on the spectrum; IDFT later reads fundamentalBin.
  s->fundamentalBin = d.fundamentalBin;
  s->windowRms = d.windowRms;
  s->peak = d.peak;
  s->binWidth = d.binWidth;
  s->fundamental = d.fundamental;
  CopySource(*s, w);
  return Finish(std::move(s));
}

std::unique_ptr<StackObject> TrendFrom(const PlotableStackObject& w, const std::vector<double>& x,
                                       std::vector<float> y, std::uint16_t xQuantity, std::uint16_t xPrefix,
                                       std::uint16_t yQuantity) {
  // The trend is sized by x, and y is padded or cut to the same count so both arrays match; X
  // narrows from double to float.
  auto t = std::make_unique<TrendStackObject>(std::uint32_t(x.size()), yQuantity);
  for (std::size_t i = 0; i < x.size(); ++i) t->x->samples[i] = float(x[i]);
  y.resize(x.size(), 0.0f);
  t->y = ArrayOf(std::move(y));
  // The X unit comes from the caller: milliseconds of time for a sliding FFT, plain frequency for
  // coherence.
  t->units[0] = AxisUnit::Make(xPrefix, xQuantity);
  CopySource(*t, w);
  return Finish(std::move(t));
}

}  // namespace

std::unique_ptr<StackObject> WaveStackObject::FFT(const FFTParams& params) const {
  auto out = calc::FFTWave(SamplesOf(*this), params);
  if (!out) return nullptr;
  // A single FFT becomes a spectrum; a sliding FFT becomes a trend of the Y quantity against time.
  if (!out->sliding) return SpectrumFrom(*this, std::move(out->spectrum));
  return TrendFrom(*this, out->trend.x, std::move(out->trend.y), kQtyTime, kPrefixMilli, units[1].quantityId);
}

std::unique_ptr<StackObject> WaveStackObject::DFT(const DFTParams& params) const {
  auto out = calc::DFTWave(SamplesOf(*this), params);
  if (!out) return nullptr;
  return SpectrumFrom(*this, std::move(out->spectrum));
}

std::unique_ptr<StackObject> WaveStackObject::Filter(int type, double f1, double f2, int sections) const {
  double dt = 0;
  // The filter design depends on dt, so a non-positive step stops before filtering.
  if (!TimeStep(*this, dt)) return nullptr;
  FilterParams p{type, f1, f2, sections};
  auto out = calc::FilterSamples(y->samples, dt, p);
  if (!out) return nullptr;  // cancelled
  return WithY(*this, std::move(*out));
}

std::unique_ptr<StackObject> WaveStackObject::WindowFunction(int window) const {
  // ApplyWindow works on this copy, which becomes the result's Y; the operand stays unchanged.
  std::vector<float> v = y->samples;
  calc::ApplyWindow(v, std::uint32_t(window));
  return WithY(*this, std::move(v));
}

std::unique_ptr<StackObject> WaveStackObject::AutoCorrelation() const {
  // The n lags 0..n-1 are laid on the operand's own X grid.
  auto r = calc::AutoCorrelate(y->samples, calc::CorrelationStep(SamplesOf(*this)));
  if (!r) return nullptr;
  return WithY(*this, std::move(*r));
}

std::unique_ptr<StackObject> WaveStackObject::CrossCorrelation(const StackObject& other) const {
  const WaveStackObject* b = SecondWave(other);
  if (!b) return nullptr;
  const auto wave = SamplesOf(*this);
  auto r = calc::CrossCorrelate(y->samples, b->y->samples, calc::CorrelationStep(wave));
  if (!r) return nullptr;
  // 2n-1 lags, e.g. 3 points on X 0..2 ms give 5 lags from -2 to 2 ms; the result is sized by
  // these, not by the operand.
  const auto lags = calc::CrossCorrelationLags(wave);
  auto res = std::make_unique<WaveStackObject>(std::uint32_t(lags.size()), units[1].quantityId);
  res->CopyAxisSetup(*this);
  res->axisCount = axisCount;
  CopySource(*res, *this);
  for (std::size_t i = 0; i < lags.size(); ++i) res->x->samples[i] = float(lags[i]);
  // The double lags are kept as well when the operand has precise X.
  if (HasPreciseX()) res->xPrecise = lags;
  res->y->samples = std::move(*r);
  res->y->samples.resize(lags.size(), 0.0f);
  return Finish(std::move(res));
}

std::unique_ptr<StackObject> WaveStackObject::TransferFunction(const StackObject& other) const {
  const WaveStackObject* b = SecondWave(other);
  double dt = 0;
  if (!b || !TimeStep(*this, dt)) return nullptr;
  auto r = calc::TransferFunction(y->samples, b->y->samples, dt);
  if (!r) return nullptr;
  const auto n = std::uint32_t(r->freq.size());
  auto s = std::make_unique<ScanStackObject>(n, kQtyImpedance);
  // The scan holds frequency as X, magnitude as Y and phase as Z.
  s->x = ArrayOf(std::move(r->freq));
  s->y = ArrayOf(std::move(r->mag));
  s->z = ArrayOf(std::move(r->phase));
  CopySource(*s, *this);
  return Finish(std::move(s));
}

std::unique_ptr<StackObject> WaveStackObject::CoherenceFunction(const StackObject& other) const {
  const WaveStackObject* b = SecondWave(other);
  double dt = 0;
  if (!b || !TimeStep(*this, dt)) return nullptr;
  auto r = calc::CoherenceFunction(y->samples, b->y->samples, dt);
  if (!r) return nullptr;
  // Only the coherence magnitude is kept; the float frequencies widen to double for TrendFrom,
  // which narrows them back.
  return TrendFrom(*this, std::vector<double>(r->freq.begin(), r->freq.end()), std::move(r->mag),
                   kQtyFrequency, kPrefixNone, kQtyMagnitude);
}

std::unique_ptr<StackObject> WaveStackObject::TimeShift(double shift) const {
  auto r = std::make_unique<WaveStackObject>();
  r->InitLikeWithX(*this);
  r->y->samples = y->samples;
  // The shift is added in double and stored back as float, e.g. 0.001 moves X 0.0 to 0.001;
  // precise X shifts too, Y is unchanged.
  for (auto& v : r->x->samples) v = float(v + shift);
  for (auto& v : r->xPrecise) v += shift;
  return Finish(std::move(r));
}

std::unique_ptr<StackObject> SpectrumStackObject::IDFT(const IDFTParams& params) const {
  // A spectrum without phases synthesises with phase 0.
  const std::vector<float> noPhase(z ? 0 : pointCount, 0.0f);
  // noPhase holds pointCount zeros only when z is absent; otherwise it is empty and unused.
  auto out = calc::IDFTSpectrum(x->samples, y->samples, z ? std::span<const float>(z->samples) : noPhase,
                                fundamentalBin, params);
  if (!out) return nullptr;  // cancelled
  auto& w = *out;
  // The wave's point count comes from the IDFT output, and its Y quantity from the spectrum's Y
  // axis.
  auto r = std::make_unique<WaveStackObject>(std::uint32_t(w.x.size()), units[1].quantityId);
  for (std::size_t i = 0; i < w.x.size(); ++i) r->x->samples[i] = float(w.x[i]);
  r->y->samples = std::move(w.y);
  CopySource(*r, *this);
  return Finish(std::move(r));
}

}  // namespace vesk
