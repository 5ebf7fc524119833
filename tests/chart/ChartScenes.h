/*
 * Builds small reference ChartModels in code, each inline function filling one model's subsets,
 * axes and texts from analytic data. Axis ranges come from ScaleCalculator results, and Apply
 * copies them into an Axis. Stacked starts from Superimposed and rearranges it, so the two share
 * their data. Some scenes convert their data before adding it: Trend passes it through
 * InsertNullGaps and SecondsToDateDays, and Probability maps percentages with ProbabilityToAxis.
 */
#pragma once
// Small reference scenes built the way graph views build their charts; used by the rendering
// tests (and handy to look at as PNGs).
#include <cmath>
#include <numbers>
#include <vector>

#include "vesk32/graphs/NullGaps.h"
#include "vesk32/graphs/NullValue.h"
#include "vesk32/graphs/ProbabilityScale.h"
#include "vesk32/graphs/QuantityExtraction.h"
#include "vesk32/graphs/ScaleCalculator.h"
#include "vesk32/graphs/chart/ChartModel.h"

namespace vesk::chart::scenes {

// Copies only the range, the grid unit and the minor tics, so kind, title, colour and grid flags
// keep whatever the scene set.
inline void Apply(Axis& axis, const AxisScale& s) {
  axis.min = s.min;
  axis.max = s.max;
  axis.gridUnit = s.gridUnit;
  axis.minorTics = s.minorTics;
}

// Gives `cycles` whole periods over n samples with the phase in degrees; for n = 1000 and 3 cycles
// one period is about 333.3 samples.
inline std::vector<float> Sine(std::size_t n, double cycles, double amplitude, double phaseDeg = 0) {
  std::vector<float> y(n);
  for (std::size_t i = 0; i < n; ++i)
    y[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * cycles * static_cast<double>(i) / n +
                                                   phaseDeg * std::numbers::pi / 180));
  return y;
}

// Three phase voltages over three cycles of 60 Hz, a trigger at 20 ms.
inline ChartModel Superimposed() {
  ChartModel m;
  m.title = "Bus voltages";
  m.xAxis.title = "Time (ms)";
  m.yAxes[0].axis.title = "Voltage (kV)";
  const double dx = 50.0 / 1000;  // 1000 samples over 50 ms
  const char* names[] = {"VA", "VB", "VC"};
  for (int k = 0; k < 3; ++k) {
    // Phases 0, -120 and -240 degrees give the three phases of one system; lineStyle k tells the
    // curves apart.
    Subset& s = m.AddSubset(names[k], SeriesData::Uniform(Sine(1000, 3, 13.8, -120.0 * k), 0, dx));
    s.lineStyle = k;
  }
  // 49.95 is the X of the last sample, 999 × 0.05 ms.
  Apply(m.xAxis, ScaleCalculator::Linear(0, 49.95, false, false, false));
  Apply(m.yAxes[0].axis, ScaleCalculator::Linear(-13.8, 13.8, false, false, false));
  m.triggers.push_back({20.0, -1, QColor(200, 0, 0)});
  m.subtitles.push_back({"", "Feeder 3 energisation", ""});
  m.footerLeft = "VESK";
  m.footerRight = "vesk32";
  return m;
}

inline ChartModel Stacked() {
  // Reuses the three subsets and the X axis of Superimposed, then puts each curve on its own Y
  // axis in its own area k.
  ChartModel m = Superimposed();
  m.title = "Stacked graphs";
  m.yAxes.assign(3, YAxis{});
  for (int k = 0; k < 3; ++k) {
    m.yAxes[static_cast<std::size_t>(k)].area = k;
    // Takes the subset's legend, so the first axis is titled "VA kV".
    m.yAxes[static_cast<std::size_t>(k)].axis.title = m.subsets[static_cast<std::size_t>(k)].legend + " kV";
    Apply(m.yAxes[static_cast<std::size_t>(k)].axis, ScaleCalculator::Linear(-13.8, 13.8, false, false, false));
    m.subsets[static_cast<std::size_t>(k)].yAxis = k;
    // Every curve gets the same colour and style, because each band holds only one curve.
    m.subsets[static_cast<std::size_t>(k)].color = ChartModel::DefaultColor(0);
    m.subsets[static_cast<std::size_t>(k)].lineStyle = 0;
  }
  // Replaces the single trigger of Superimposed with one whose second field is 0 instead of -1.
  m.triggers = {{20.0, 0, QColor(200, 0, 0)}};
  m.legendPosition = LegendPosition::None;
  return m;
}

// Current, voltage and power, each against its own axis: stacked axes or left-right axes.
inline ChartModel SideAxes(bool leftRight) {
  ChartModel m;
  m.title = leftRight ? "Left-right Y axes" : "Stacked axes";
  m.xAxis.title = "Time (s)";
  Apply(m.xAxis, ScaleCalculator::Linear(0, 0.05, false, false, false));
  const double amps[] = {13.8, 2.5, 30};
  const char* names[] = {"Voltage kV", "Current kA", "Power MW"};
  // Left-right keeps two curves, voltage on the left and current on the right; stacked keeps all
  // three.
  const int count = leftRight ? 2 : 3;
  m.yAxes.assign(static_cast<std::size_t>(count), YAxis{});
  for (int k = 0; k < count; ++k) {
    auto& ax = m.yAxes[static_cast<std::size_t>(k)];
    // The step 0.05 / 500 = 1e-4 s puts 500 samples from 0 to 0.0499 s, and each curve is shifted
    // by another 40 degrees.
    Subset& s = m.AddSubset(names[k], SeriesData::Uniform(Sine(500, 3, amps[k], 40.0 * k), 0, 0.05 / 500), k);
    s.color = ChartModel::DefaultColor(k == 0 ? 2 : k == 1 ? 5 : 10);
    ax.axis.title = names[k];
    ax.axis.color = s.color;
    ax.side = leftRight && k == 1 ? AxisSide::Right : AxisSide::Left;
    // Only the first axis draws a major grid, so two or three grids never overlap.
    ax.axis.majorGrid = k == 0;
    Apply(ax.axis, ScaleCalculator::Linear(-amps[k], amps[k], false, false, false));
  }
  return m;
}

// A frequency scan of impedance: log X and log Y with a resonance.
inline ChartModel LogScan() {
  ChartModel m;
  m.title = "Driving-point impedance";
  m.xAxis.kind = AxisKind::Log;
  m.xAxis.title = "Frequency (Hz)";
  m.xAxis.minorGrid = true;
  m.yAxes[0].axis.kind = AxisKind::Log;
  m.yAxes[0].axis.title = "|Z| (ohm)";
  std::vector<double> f, z;
  // Gives 401 points from 10 Hz to 1e5 Hz, 100 per decade.
  for (int i = 0; i <= 400; ++i) {
    const double hz = 10 * std::pow(10.0, i / 100.0);
    // h is the frequency as a multiple of 60 Hz.
    const double h = hz / 60;
    f.push_back(hz);
    // The resonance term peaks at h = 11 (660 Hz), where |Z| = 2 + 5.5 + 400 = 407.5, and halves
    // by h = 11.25. At 1e5 Hz |Z| is about 835, so the data stay inside the 2..900 axis.
    z.push_back(2 + 0.5 * h + 400 / (1 + std::pow((h - 11) * 4, 2)));
  }
  m.AddSubset("Bus 7", SeriesData::Points(f, z));
  Apply(m.xAxis, ScaleCalculator::Log(10, 1e5));
  Apply(m.yAxes[0].axis, ScaleCalculator::Log(2, 900));
  m.legendPosition = LegendPosition::None;
  return m;
}

inline ChartModel Polar() {
  ChartModel m;
  m.kind = ChartKind::Polar;
  m.title = "Phasors";
  std::vector<double> a, r;
  // Gives 181 points every 2 degrees; the radius 60 + 30·cos(3θ) runs between 30 and 90, giving
  // three lobes that the 0..90 radius axis just holds.
  for (int i = 0; i <= 360; i += 2) {
    a.push_back(i);
    r.push_back(60 + 30 * std::cos(3 * i * std::numbers::pi / 180));
  }
  m.AddSubset("Locus", SeriesData::Points(a, r)).color = ChartModel::DefaultColor(2);
  Apply(m.yAxes[0].axis, ScaleCalculator::Linear(0, 90, true, false, false));
  m.legendPosition = LegendPosition::None;
  return m;
}

// A harmonic spectrum as bars with a harmonic grid (multiples of 120 Hz).
inline ChartModel Spectrum() {
  ChartModel m;
  m.title = "Current spectrum";
  m.xAxis.title = "Frequency (Hz)";
  m.yAxes[0].axis.title = "Current (A)";
  std::vector<float> y(24, 0.0f);
  const float mags[] = {0, 100, 2, 25, 1, 14, 0.5f, 8, 0.3f, 5, 0.2f, 4, 0.1f, 3, 0, 2, 0, 1.5f, 0, 1, 0, 0.8f, 0, 0.6f};
  // Sample i is the harmonic at 60·i Hz, so the 100 A bar sits at 60 Hz and the X axis ends at 23
  // × 60 = 1380 Hz.
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = mags[i];
  Subset& s = m.AddSubset("Ia", SeriesData::Uniform(y, 0, 60));
  s.method = PlotMethod::Bars;
  s.color = ChartModel::DefaultColor(2);
  Apply(m.xAxis, ScaleCalculator::Linear(0, 23 * 60, false, false, true));
  Apply(m.yAxes[0].axis, ScaleCalculator::Linear(0, 100, true, false, false));
  m.legendPosition = LegendPosition::None;
  return m;
}

// A day of one-minute RMS values with an hour missing, on a date axis, gap on.
inline ChartModel Trend() {
  ChartModel m;
  m.title = "Feeder RMS voltage";
  m.xAxis.kind = AxisKind::Date;
  m.yAxes[0].axis.title = "Voltage (V)";
  const double t0 = 1.7e9 - std::fmod(1.7e9, 86400.0);  // a midnight, UTC
  std::vector<double> t, v;
  for (int i = 0; i < 24 * 60; ++i) {
    // Skipping minutes 600 to 659 makes t jump from t0 + 35940 s to t0 + 39600 s, and that jump is
    // what InsertNullGaps receives.
    if (i >= 10 * 60 && i < 11 * 60) continue;  // the recorder was off from 10:00 to 11:00
    t.push_back(t0 + 60.0 * i);
    // Adds to a slow ±3 V swing a repeatable ripple of 0 to 0.6 V from (i·7919 mod 13)·0.05. The
    // values stay between 117 and 123.6 V, inside the 116..124 axis.
    v.push_back(120 + 3 * std::sin(i / 200.0) + ((i * 7919) % 13) * 0.05);
  }
  const GappedSeries g = InsertNullGaps(t, v);
  std::vector<double> days(g.x.size());
  // Days are computed only after the gaps are inserted. The axis range and grid unit below are
  // converted the same way, the grid unit by dividing by 86400.
  for (std::size_t i = 0; i < g.x.size(); ++i) days[i] = SecondsToDateDays(g.x[i]);
  m.AddSubset("Va", SeriesData::Points(days, g.y)).color = ChartModel::DefaultColor(2);
  const AxisScale s = ScaleCalculator::Date(t.front(), t.back());
  m.xAxis.min = SecondsToDateDays(s.min);
  m.xAxis.max = SecondsToDateDays(s.max);
  m.xAxis.gridUnit = s.gridUnit / 86400;
  Apply(m.yAxes[0].axis, ScaleCalculator::Linear(116, 124, false, false, false));
  m.legendPosition = LegendPosition::None;
  return m;
}

// Cumulative probability of peak overvoltages on a probability X axis.
inline ChartModel Probability() {
  ChartModel m;
  m.title = "Switching overvoltages";
  m.xAxis.kind = AxisKind::Probability;
  m.xAxis.title = "Probability (%)";
  m.yAxes[0].axis.title = "Peak (pu)";
  std::vector<double> p, v;
  const int n = 200;
  for (int i = 0; i < n; ++i) {
    // Spreads n points evenly from 0 % (i = 0) to 100 % (i = 199) in steps of 100/199.
    const double percent = 100.0 - 100.0 / (n - 1) * (n - 1 - i);
    p.push_back(ProbabilityToAxis(percent, ProbabilityFactor(100)));
    // Normal data lie on a straight line; 0 and 100 % have no place on the axis (null).
    v.push_back(IsNullValue(p.back()) ? kNullValue : 1.8 + 0.25 * p.back());
  }
  m.AddSubset("Phase A", SeriesData::Points(p, v)).color = ChartModel::DefaultColor(5);
  const ProbabilityAxisRange r = ProbabilityRange(0, 100, 0.01);
  m.xAxis.min = r.zMin;
  m.xAxis.max = r.zMax;
  Apply(m.yAxes[0].axis, ScaleCalculator::Linear(1.0, 2.6, false, false, false));
  m.legendPosition = LegendPosition::None;
  return m;
}

inline ChartModel Histogram3D() {
  ChartModel m;
  m.kind = ChartKind::Bar3D;
  m.title = "Sag events";
  Bar3DData& b = m.bars3d;
  b.rows = 4;
  b.columns = 5;
  const double mags[] = {10, 30, 50, 70, 90};
  for (int r = 0; r < b.rows; ++r)
    for (int c = 0; c < b.columns; ++c) b.values.push_back((r + 1) * (c % 3 + 1) + (c == 4 ? 6 : 0));
  for (int c = 0; c < b.columns; ++c)
    b.columnLabels.push_back(c + 1 < b.columns ? QString("%1-%2%").arg(mags[c]).arg(mags[c + 1])
                                               : QString(">%1%").arg(mags[c]));
  b.rowLabels = {"0.5-3c", "3-30c", "0.5-3s", ">=3s"};
  b.columnTitle = "Magnitude";
  b.valueTitle = "Rate";
  b.rowTitle = "Duration";
  Apply(m.yAxes[0].axis, ScaleCalculator::Linear(0, 18, true, false, false));
  m.legendPosition = LegendPosition::None;
  return m;
}

}  // namespace vesk::chart::scenes
