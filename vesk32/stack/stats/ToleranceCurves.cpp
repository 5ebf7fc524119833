#include "vesk32/stack/stats/ToleranceCurves.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>

#include "vesk32/stack/stats/MagDurStackObject.h"

namespace vesk {

namespace {

// The 102 durations both CBEMA curves share: 1e-10 .. 1e-6 by decades, 1..9 x 10^k for
// k = -5 .. 4, then 1e5 .. 1e11 by decades. Negative powers divide by an exact power of ten so
// that each value is the nearest double to its decimal.
std::vector<double> CbemaDurations() {
  std::vector<double> d;
  d.reserve(102);
  for (double p : {1e10, 1e9, 1e8, 1e7, 1e6}) d.push_back(1.0 / p);
  for (int k = -5; k <= 4; ++k) {
    double p = 1.0;
    for (int i = 0; i < (k < 0 ? -k : k); ++i) p *= 10.0;
    for (int m = 1; m <= 9; ++m) d.push_back(k < 0 ? m / p : m * p);
  }
  for (double p : {1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11}) d.push_back(p);
  return d;
}

// The lower CBEMA curve: 0 up to 8 ms, these values from 9 ms to 2 s, 87 % from 3 s on.
constexpr double kCbemaLowerRise[] = {10.96234, 23.91921, 65.28183, 71.61028, 74.35223, 75.67118, 76.73113,
                                      77.63351, 78.16184, 78.49424, 78.82664, 81.25162, 82.87413, 83.12985,
                                      83.49933, 84.05446, 84.6096,  85.01489, 85.22805, 85.4412,  86.67439};
constexpr std::size_t kCbemaLowerRiseStart = 31;  // the index of 0.009 s on the grid

// The upper CBEMA curve from 1e-10 s to 0.1 s, 106 % from 0.2 s on.
constexpr double kCbemaUpperFall[] = {602.4176, 602.4045, 602.2739, 600.9676, 587.9046, 457.2752, 353.3482,
                                      332.7318, 318.4447, 306.359,  297.0003, 287.7934, 282.2311, 276.6689,
                                      271.1066, 235.6326, 216.5396, 204.95,   194.4536, 187.4453, 181.417,
                                      175.3888, 170.9724, 167.7162, 143.0723, 132.2399, 125.8677, 122.8116,
                                      120.5194, 118.933,  117.3466, 115.7601, 114.5662, 110.6984, 109.1977,
                                      108.5994, 108.1986, 107.822,  107.4831, 107.2441, 107.0051, 106.7661};

ToleranceCurve CbemaCurve(std::string_view name, bool upper) {
  const std::vector<double> grid = CbemaDurations();
  ToleranceCurve c{name, {}};
  c.points.reserve(grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i) {
    double m;
    if (upper) {
      m = i < std::size(kCbemaUpperFall) ? kCbemaUpperFall[i] : 106.0;
    } else if (i < kCbemaLowerRiseStart) {
      m = 0.0;
    } else {
      const std::size_t k = i - kCbemaLowerRiseStart;
      m = k < std::size(kCbemaLowerRise) ? kCbemaLowerRise[k] : 87.0;
    }
    c.points.push_back({grid[i], m});
  }
  return c;
}

// A step curve: 0 at 1e-10 s and each decade up to `lastLow`, and at `edge` just before the
// step; then `level` at `step`, at the durations `beforeOne` and at each decade from 1 s to 1e10 s.
ToleranceCurve StepCurve(std::string_view name, double lastLow, double edge, double level, double step,
                         std::initializer_list<double> beforeOne) {
  ToleranceCurve c{name, {}};
  for (double p = 1e10; 1.0 / p <= lastLow * 1.0000001; p /= 10.0) c.points.push_back({1.0 / p, 0.0});
  c.points.push_back({edge, 0.0});
  c.points.push_back({step, level});
  for (double d : beforeOne) c.points.push_back({d, level});
  double d = 1.0;
  for (int k = 0; k <= 10; ++k, d *= 10.0) c.points.push_back({d, level});
  return c;
}

}  // namespace

std::vector<ToleranceCurve> ToleranceCurvesOf(int choice) {
  switch (choice) {
    case kToleranceCbema:
      return {CbemaCurve("CBEMA Lower", false), CbemaCurve("CBEMA Upper", true)};
    case kToleranceItic:
      return {
          {"ITIC Lower",
           {{1e-6, 0},      {1.67e-5, 0}, {1.67e-4, 0},   {0.001, 0}, {0.003, 0}, {0.003001, 0}, {0.02, 0},
            {0.020001, 70}, {0.5, 70},    {0.500001, 80}, {10, 80},   {10, 90},   {100, 90},     {1000, 90},
            {1e4, 90},      {1e5, 90},    {1e6, 90},      {1e7, 90},  {1e8, 90},  {1e9, 90},     {1e10, 90}}},
          {"ITIC Upper",
           {{1e-6, 500}, {1.67e-5, 500},  {1.67e-4, 500}, {0.001, 200},    {0.003, 140}, {0.003001, 120},
            {0.02, 120}, {0.020001, 120}, {0.5, 120},     {0.500001, 110}, {10, 110},    {10, 110},
            {100, 110},  {1000, 110},     {1e4, 110},     {1e5, 110},      {1e6, 110},   {1e7, 110},
            {1e8, 110},  {1e9, 110},      {1e10, 110}}},
      };
    case kToleranceSemi:
      return {
          {"SEMI", {{1e-10, 0},      {1e-9, 0},  {1e-8, 0},       {1e-7, 0},      {1e-6, 0},  {1e-5, 0},
                    {1e-4, 0},       {0.001, 0}, {0.01, 0},       {0.0199999, 0}, {0.02, 50}, {0.1, 50},
                    {0.1999999, 50}, {0.2, 70},  {0.4999999, 70}, {0.5, 80},      {1, 80},    {9.999999, 80},
                    {10, 90},        {100, 90},  {1000, 90},      {1e4, 90},      {1e5, 90},  {1e6, 90},
                    {1e7, 90},       {1e8, 90}}}};
    case kToleranceDpdtRelay:
      return {StepCurve("DPDT Relay", 1e-2, 0.029999, 75, 0.03, {0.1})};
    case kTolerancePowerSupply:
      return {StepCurve("24 VDC Pwr Sup", 0.1, 0.1499999, 70, 0.15, {})};
    case kTolerancePlc:
      return {StepCurve("PLC Controller", 0.1, 0.599999, 47, 0.6, {})};
    default:
      return {};
  }
}

std::vector<std::unique_ptr<PlotableStackObject>> MakeToleranceBackground(int choice) {
  std::vector<std::unique_ptr<PlotableStackObject>> out;
  for (const ToleranceCurve& t : ToleranceCurvesOf(choice)) {
    std::vector<float> d, m;
    d.reserve(t.points.size());
    m.reserve(t.points.size());
    for (const TolerancePoint& p : t.points) {
      d.push_back(static_cast<float>(p.duration));
      m.push_back(static_cast<float>(p.magnitude));
    }
    auto c = std::make_unique<MagDurStackObject>();
    c->pointCount = static_cast<std::uint32_t>(d.size());
    c->x = std::make_unique<CurveArray>(std::move(d));
    c->y = std::make_unique<CurveArray>(std::move(m));
    c->SetNames("", "BACKGROUND", t.name, "", "", "", "MGDR");
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace vesk
