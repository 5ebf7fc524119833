/*
 * Builds spectra and their summary. The adopting constructor takes caller arrays, makes missing
 * ones and forces each to n samples with display scale 1. ComputeSummary picks the fundamental
 * bin, keeps it in fundamentalBin, and derives harmonic, interharmonic and weighted sums from the
 * stored Y values; each bin is weighted by TifWeight's interpolation of kTif. HarmonicValue reads
 * the summary's frequency, so ComputeSummary must run before it.
 */
#include "vesk32/stack/SpectrumStackObject.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vesk {

SpectrumStackObject::SpectrumStackObject() {
  typeCode = kTypeSpectrum;
  axisCount = 3;
  units[0] = AxisUnit::Make(kPrefixNone, kQtyFrequency);
  units[1] = AxisUnit::Make(kPrefixNone, 0);
  units[2] = AxisUnit::Make(kPrefixNone, kQtyPhase);
  bases[0].labelId = kBaseLabelX;
  bases[1].labelId = kBaseLabelYMag;
  bases[2].labelId = kBaseLabelYAng;
}

SpectrumStackObject::SpectrumStackObject(std::uint32_t n, std::uint16_t yQuantityId) : SpectrumStackObject() {
  units[1].quantityId = yQuantityId;
  pointCount = n;
  x = std::make_unique<CurveArray>(n);
  y = std::make_unique<CurveArray>(n);
  z = std::make_unique<CurveArray>(n);
}

SpectrumStackObject::SpectrumStackObject(std::uint32_t n, std::uint16_t yQuantityId,
                                         std::unique_ptr<CurveArray> xs, std::unique_ptr<CurveArray> ys,
                                         std::unique_ptr<CurveArray> zs)
    : SpectrumStackObject() {
  units[1].quantityId = yQuantityId;
  pointCount = n;
  x = std::move(xs);
  y = std::move(ys);
  z = std::move(zs);
  // A null pointer gets n zero samples, a shorter array is padded with zeros and a longer one
  // truncated; min and max then match the kept samples.
  for (auto* a : {&x, &y, &z}) {
    if (!*a) *a = std::make_unique<CurveArray>(n);
    (*a)->samples.resize(n, 0.0f);  // an adopted array always holds pointCount samples
    (*a)->displayScale = 1.0f;
    (*a)->ComputeMinMax();
  }
}

std::unique_ptr<PlotableStackObject> SpectrumStackObject::NewOfSameClass() const {
  return std::make_unique<SpectrumStackObject>();
}

namespace {

struct TifPoint {
  double f, w;
};
constexpr TifPoint kTif[] = {
    {60, 0.5},     {180, 30},     {300, 225},   {360, 400},   {420, 650},   {540, 1320},  {660, 2260},
    {720, 2760},   {780, 3360},   {900, 4350},  {1000, 5000}, {1020, 5100}, {1080, 5400}, {1140, 5630},
    {1260, 6050},  {1380, 6370},  {1440, 6650}, {1500, 6680}, {1620, 6790}, {1740, 7320}, {1800, 7570},
    {1860, 7820},  {1980, 8330},  {2100, 8830}, {2160, 9080}, {2220, 9330}, {2340, 9840}, {2460, 10340},
    {2580, 10600}, {2820, 10210}, {2940, 9820}, {3000, 9670}, {3180, 8740}, {3300, 8090}, {3540, 6730},
    {3660, 6130},  {3900, 4400},  {4020, 3700}, {4260, 2750}, {4380, 2190},
};

}  // namespace

double TifWeight(double f) {
  if (std::isnan(f)) return 0.0;
  // Below 180 the weight falls linearly from 30 and is clamped to 0 from about 38.8 (30 / 0.2125
  // below 180).
  if (f < 180.0) return std::max(0.0, 30.0 - (180.0 - f) * 0.2125);
  if (f > 4380.0) return std::max(0.0, 2190.0 - (f - 4380.0) * 2.1774193548387095);
  // First entry at or above f, and the entry before it.
  std::size_t hi = 1;
  while (hi < std::size(kTif) - 1 && kTif[hi].f < f) ++hi;
  // Example: f = 200 stops at hi = 2, so a = {180, 30}, b = {300, 225} and the weight is 30 + 20 *
  // 195 / 120 = 62.5. The bound on hi keeps f = 4380 on the last pair.
  const TifPoint& a = kTif[hi - 1];
  const TifPoint& b = kTif[hi];
  return a.w + (f - a.f) * (b.w - a.w) / (b.f - a.f);
}

void SpectrumStackObject::ComputeSummary() {
  auto s = std::make_unique<SpectrumSummaryData>();
  const std::size_t n = (x && y) ? std::min(x->size(), y->size()) : 0;
  // fundamentalBin survives between calls; an index past the current arrays is dropped so that a
  // new bin is searched.
  if (fundamentalBin >= 0 && std::size_t(fundamentalBin) >= n) fundamentalBin = -1;  // stale index
  if (n > 0) {
    const auto& f = x->samples;
    const auto& a = y->samples;
    // Takes the first bin within 0.1 of the X base value; without one, the largest non-NaN
    // magnitude, or bin 0 when every bin is NaN.
    if (fundamentalBin < 0) {
      std::size_t largest = 0;
      bool haveLargest = false;
      std::int32_t found = -1;
      for (std::size_t k = 0; k < n; ++k) {
        if (std::isnan(a[k])) continue;
        if (!haveLargest || a[k] > a[largest]) {
          largest = k;
          haveLargest = true;
        }
        if (std::fabs(double(f[k]) - bases[0].baseValue) <= 0.1) {
          found = std::int32_t(k);
          break;
        }
      }
      fundamentalBin = found >= 0 ? found : std::int32_t(largest);
    }
    const double scale = y->displayScale;
    const double F = f[std::size_t(fundamentalBin)];
    // A NaN fundamental counts as 0, which sets thd and td to 0.
    const double A1 = std::isnan(a[std::size_t(fundamentalBin)]) ? 0.0 : a[std::size_t(fundamentalBin)];
    s->frequency = F * x->displayScale;
    s->fundamentalMag = A1 * scale;

    double sumHarm = 0, sumAll = 0, sumArith = 0, sumWeighted = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const double v = a[k];
      if (std::isnan(v)) continue;  // missing bin
      sumAll += v * v;
      sumArith += v;
      const double w = v * TifWeight(f[k]);
      sumWeighted += w * w;
      // A bin counts as harmonic when its frequency is less than 0.1 above a multiple of F, so the
      // 0 bin and the fundamental count: with F = 60, bins 0, 60 and 180 count, 150 does not.
      if (F != 0.0 && std::fmod(double(f[k]), F) < 0.1) sumHarm += v * v;
    }
    const double RFH = F != 0.0 ? std::sqrt(sumHarm) : 0.0;
    const double R = std::sqrt(sumAll);
    s->rmsFH = RFH * scale;
    // Without harmonics besides the fundamental the harmonic RMS is 0, not the fundamental.
    s->rmsH = (RFH > A1 ? std::sqrt(RFH * RFH - A1 * A1) : 0.0) * scale;
    s->rmsTotal = R * scale;
    s->rmsI = (R > RFH ? std::sqrt(R * R - RFH * RFH) : 0.0) * scale;
    // Example: A1 = 100, a harmonic of 30 and an interharmonic of 40 give RFH = 104.4, R = 111.8,
    // thd = 30, td = 50 and tid = sqrt(50² - 30²) = 40.
    s->thd = (A1 != 0.0 && RFH > A1) ? std::sqrt(RFH * RFH - A1 * A1) / A1 * 100.0 : 0.0;
    s->td = (A1 != 0.0 && R > A1) ? std::sqrt(R * R - A1 * A1) / A1 * 100.0 : 0.0;
    s->tid = s->td > s->thd ? std::sqrt(s->td * s->td - s->thd * s->thd) : 0.0;
    s->asum = F != 0.0 ? sumArith * scale : 0.0;
    s->it = F != 0.0 ? std::sqrt(sumWeighted) * scale : 0.0;
    // A ratio of two sums of the same stored values, so no display scale applies.
    s->tif = (F != 0.0 && sumAll > 0.0) ? std::sqrt(sumWeighted) / std::sqrt(sumAll) : 0.0;
  }

  static constexpr const char* kLabels[12] = {"Freq :", "Fund :", "THD  :", "TID  :", "TD   :", "RMSh :",
                                              "RMSi :", "RMSfh:", "RMS  :", "ASUM :", "TIF  :", "IT   :"};
  const double values[12] = {s->frequency, s->fundamentalMag, s->thd,      s->tid,  s->td,  s->rmsH,
                             s->rmsI,      s->rmsFH,          s->rmsTotal, s->asum, s->tif, s->it};
  s->columnCount = 10;
  for (int r = 0; r < 12; ++r) {
    s->AddCell(r, 3, 5, true, kLabels[r]);
    s->AddValueCell(r, 3, 5, values[r]);
  }
  SetSummary(std::move(s));
}

HarmonicLookup HarmonicValue(const SpectrumStackObject& spectrum, double h) {
  HarmonicLookup r;
  const SpectrumSummaryData* s = spectrum.Summary();
  if (s == nullptr || !spectrum.x || !spectrum.y) return r;
  // s->frequency was display-scaled when the summary was made, so a later change of scale shifts
  // the target.
  const double target = h * s->frequency;
  const std::size_t n = std::min(spectrum.x->size(), spectrum.y->size());
  for (std::size_t k = 0; k < n; ++k) {
    const double f = double(spectrum.x->samples[k]) * spectrum.x->displayScale;
    // Tolerance is 1 % of the target and the first matching bin wins; a target of 0 matches only
    // an exact 0. No match returns the default-constructed lookup.
    if (std::fabs(f - target) <= 0.01 * std::fabs(target)) {
      r.bin = int(k);
      r.value = double(spectrum.y->samples[k]) * spectrum.y->displayScale;
      return r;
    }
  }
  return r;
}

}  // namespace vesk
