/*
 * Turns one series descriptor and one observation record into a plotable curve. MakePqdifCurve
 * picks the channel instance with FindPqdifInstance, reads up to three series (X, Y and an
 * optional Z) and checks their counts. It then converts time stamps, long trend times, phase
 * angles and histogram counts, builds the curve class NewCurve gives for the descriptor's type,
 * and fills its arrays, units, per-unit bases, trigger offset and source information. Each failure
 * returns early with a problem code and no curve, and the caller names and stacks a curve that is
 * made.
 */
#include "vesk32/readers/PQDIFCurves.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "pqdif/Logical.h"
#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/ScanStackObject.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/TrendStackObject.h"
#include "vesk32/stack/WaveStackObject.h"
#include "vesk32/stack/XYStackObject.h"
#include "vesk32/stack/stats/Hist3DStackObject.h"
#include "vesk32/stack/stats/HistogramStackObject.h"
#include "vesk32/stack/stats/ProbabilityStackObject.h"
#include "vesk32/stack/stats/MagDurStackObject.h"

namespace vesk {

namespace {

// Spectrum and scan phase angles are divided by this, so angles read in degrees become radians.
constexpr double kDegreesPerRadian = 57.29577951;

// An empty curve of the type code, or null when this build has no class for it.
std::unique_ptr<PlotableStackObject> NewCurve(std::uint32_t typeCode, std::uint16_t yQuantity) {
  // Only the wave, spectrum, scan and trend classes take the Y quantity here; every curve's axis
  // units are set again in MakePqdifCurve's unit loop.
  switch (typeCode) {
    case kTypeWave:
      return std::make_unique<WaveStackObject>(yQuantity);
    case kTypeSpectrum: {
      auto s = std::make_unique<SpectrumStackObject>();
      s->units[1].quantityId = yQuantity;
      return s;
    }
    case kTypeScan: {
      auto s = std::make_unique<ScanStackObject>();
      s->units[1].quantityId = yQuantity;
      return s;
    }
    case kTypeXY:
      return std::make_unique<XYStackObject>();
    case kTypeTrend:
      return std::make_unique<TrendStackObject>(yQuantity);
    case kTypeMagDur:
      return std::make_unique<MagDurStackObject>();
    case kTypeProbability:
      return std::make_unique<ProbabilityStackObject>();
    case kTypeHistogram:
      return std::make_unique<HistogramStackObject>();
    case kTypeHist3D:
      return std::make_unique<Hist3DStackObject>();
    default:
      return nullptr;
  }
}

std::vector<float> ToFloats(const std::vector<double>& v) {
  std::vector<float> f(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) f[i] = float(v[i]);
  return f;
}

// A histogram's counts become percentages of their sum (left alone when the sum is 0) and its
// lower bin edges become bin middles, moved by half the spacing of the first two edges. A
// single bin is taken to start at half its middle, as the export writes it.
void ToPercentBins(std::vector<double>& edges, std::vector<double>& counts) {
  // Example: counts 1 and 3 sum to 4 and become 25 and 75; edges 10 and 20 move by half of 10 to
  // 15 and 25.
  double sum = 0.0;
  for (double c : counts) sum += c;
  if (sum != 0.0)
    for (double& c : counts) c /= sum * 0.01;
  if (edges.empty()) return;
  // With one edge the shift is the edge itself, so an edge of 8 becomes 16.
  const double half = edges.size() > 1 ? (edges[1] - edges[0]) / 2.0 : edges[0];
  for (double& e : edges) e += half;
}

}  // namespace

int FindPqdifInstance(const pqdif::CPQDIF_R_Observation& view, const PqdifSeriesDescriptor& d,
                      const PqdifObservationEntry& o) {
  const int n = view.GetChannelInstanceCount();
  // An instance belongs when its index is in range and its channel definition index equals the
  // descriptor's channel; a failed lookup counts as not belonging.
  auto belongs = [&](int i) {
    std::uint32_t c = 0;
    return i >= 0 && i < n && view.GetChannelDefnIdx(i, c) && c == std::uint32_t(d.channel);
  };
  // For a harmonic entry, the first belonging instance whose numeric group ID equals the entry's
  // number wins; a text group ID never matches.
  if (o.hasNumber) {
    for (int i = 0; i < n; ++i) {
      pqdif::ScalarDisplay g;
      if (belongs(i) && view.GetScalar(i, pqdif::tagChannelGroupID, g) && !g.isText && g.number == o.number)
        return i;
    }
  }
  // The descriptor's channel index is then tried as an instance index, and only when that instance
  // belongs elsewhere does the scan take the first match.
  if (belongs(d.channel)) return d.channel;
  for (int i = 0; i < n; ++i)
    if (belongs(i)) return i;
  return -1;
}

PqdifCurveResult MakePqdifCurve(const pqdif::CPQDIF_R_Observation& view, const PqdifSeriesDescriptor& d,
                                const PqdifObservationEntry& o, int normalization) {
  PqdifCurveResult res;
  const int inst = FindPqdifInstance(view, d, o);
  if (inst < 0) {
    res.problem = PqdifCurveProblem::NoInstance;
    return res;
  }
  // A series the descriptor lacks (index below 0) leaves its vector empty, which the count checks
  // below rely on.
  std::vector<double> v[3];
  for (int k = 0; k < 3; ++k) {
    if (d.series[k] < 0) continue;
    std::string refused;
    // A non-empty refusal text stops the whole curve, even when the other series could be read.
    view.GetSeriesValues(inst, d.series[k], v[k], &refused);
    if (!refused.empty()) {
      res.problem = PqdifCurveProblem::Refused;
      res.reason = std::move(refused);
      return res;
    }
  }
  const std::size_t n = v[0].size();
  if (n < 1) {
    res.problem = PqdifCurveProblem::EmptySeries;
    return res;
  }
  // Z is checked only when the descriptor has one; more points than 32 bits can count are refused
  // because pointCount is 32-bit.
  if (v[1].size() != n || (d.series[2] >= 0 && v[2].size() != n) ||
      n > std::numeric_limits<std::uint32_t>::max()) {
    res.problem = PqdifCurveProblem::Mismatch;
    return res;
  }

  // A time axis of time stamps (day numbers) becomes seconds after the observation start.
  if (d.units[0] == pqdif::ID_QU_TIMESTAMP) {
    // Example: start day 45000.5 and a stamp of 45000.5001 give 0.0001 × 86400 = 8.64 s; without
    // an observation start the first stamp becomes 0.
    const double startDays = o.hasStart ? o.start.AsDays() : v[0][0];
    for (double& t : v[0]) t = (t - startDays) * 86400.0;
  }

  std::unique_ptr<PlotableStackObject> c = NewCurve(d.typeCode, d.quantity[1]);
  if (!c) {
    res.problem = PqdifCurveProblem::NoCurveClass;
    return res;
  }
  const std::uint32_t count = std::uint32_t(n);
  c->pointCount = count;
  c->axisCount = std::uint32_t(d.axisCount);

  std::uint16_t xQuantity = d.quantity[0];
  // A trend whose last time exceeds 60 s also keeps absolute times in double: the start's Unix
  // seconds (0 without a start) plus each relative time, with the X quantity switched to 2135.
  if (d.typeCode == kTypeTrend && v[0].back() > 60.0) {
    xQuantity = 2135;
    const double start = o.hasStart ? o.start.ToUnixSeconds() : 0.0;
    c->xPrecise.resize(n);
    for (std::size_t i = 0; i < n; ++i) c->xPrecise[i] = start + v[0][i];
  }
  if (d.typeCode == kTypeSpectrum || d.typeCode == kTypeScan) {
    // Without a phase series Z becomes n zeros, so all three arrays hold the same count.
    if (d.series[2] >= 0)
      for (double& a : v[2]) a /= kDegreesPerRadian;
    else
      v[2].assign(n, 0.0);
  }
  // Must run before the float copies below, since it rewrites the X and Y values in place.
  if (d.typeCode == kTypeHistogram) ToPercentBins(v[0], v[1]);
  c->x = std::make_unique<CurveArray>(ToFloats(v[0]));
  c->y = std::make_unique<CurveArray>(ToFloats(v[1]));
  if (!v[2].empty()) c->z = std::make_unique<CurveArray>(ToFloats(v[2]));

  const std::uint16_t labels[3] = {2300, 2301, 2302};
  for (int k = 0; k < 3; ++k) {
    if (d.series[k] < 0) continue;
    std::uint16_t quantity = k == 0 ? xQuantity : d.quantity[k];
    if (k == 1 && d.typeCode == kTypeHistogram) quantity = kQtyProbability;  // now percentages
    c->units[k] = AxisUnit::Make(d.prefix[k], quantity);
    // Example: normalization 1 with nominal 230 gives base 230, enabled; normalization 2 prefers
    // the file's base quantity when it is finite and nonzero; normalization 0 keeps the base but
    // leaves it disabled.
    double base = 1.0;
    double b = 0.0;
    if (normalization == 2 && view.GetBaseQuantity(inst, d.series[k], b) && std::isfinite(b) && b != 0.0)
      base = b;
    else if (d.nominal[k] > 0.0)
      base = d.nominal[k];
    c->bases[k].labelId = labels[k];
    c->bases[k].baseValue = base;
    // A base of exactly 1 is never enabled, whatever the normalization.
    c->bases[k].enabled = (normalization == 1 || normalization == 2) && base != 1.0 ? 1 : 0;
  }

  // Trigger indices name channel instances of the observation.
  if (o.hasTrigger && o.hasStart && o.triggerMethod == pqdif::ID_TRIGGER_METH_CHANNEL) {
    // Example: a trigger one day and 2.5 s after the start gives (1 × 86400) + 2.5 = 86402.5 s.
    for (std::uint32_t t : o.triggerChannels)
      if (t == std::uint32_t(inst)) {
        c->hasTrigger = 1;
        c->triggerOffset =
            (double(o.trigger.days) - double(o.start.days)) * 86400.0 + (o.trigger.seconds - o.start.seconds);
        break;
      }
  }

  // Series fields are filled only for the series the descriptor has; the others keep their
  // defaults.
  SourceInfo& si = c->sourceInfo;
  c->hasSourceInfo = 1;
  si.startTime = {o.start.days, o.start.seconds};
  if (c->hasTrigger) si.triggerTime = {o.trigger.days, o.trigger.seconds};
  si.dataSourceTypeId = d.dataSourceType.b;
  si.quantityTypeId = d.quantityType.b;
  si.quantityMeasuredId = d.quantityMeasured;
  si.phaseId = d.phase;
  si.channelIndex = std::uint32_t(d.channel);
  for (int k = 0; k < 3; ++k) {
    if (d.series[k] < 0) continue;
    si.seriesIndex[k] = std::uint32_t(d.series[k]);
    si.valueTypeId[k] = d.valueType[k].b;
    si.quantityCharacteristicId[k] = d.characteristic[k].b;
    si.quantityUnitsId[k] = d.units[k];
  }
  c->RecomputeMinMax();
  c->ApplyUnitScales();
  res.curve = std::move(c);
  return res;
}

}  // namespace vesk
