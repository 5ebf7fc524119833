// Read-outs with units: crosshair points, cursors and their differences, the X/Y under the mouse,
// spectra with harmonic order and share of the fundamental, and the units the graph texts name
// after a curve is scaled (kV, per unit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/DateTimeText.h"
#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/ReadoutFormat.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

// Each unit gives its shown text, its kind, its factor to the base and the base, so kMillis is
// 1e-3 of "s".
const ReadoutUnit kSeconds = ReadoutUnit::Of("s", ReadoutKind::Time, 1, "s");
const ReadoutUnit kMillis = ReadoutUnit::Of("ms", ReadoutKind::Time, 1e-3, "s");
const ReadoutUnit kMicros = ReadoutUnit::Of("us", ReadoutKind::Time, 1e-6, "s");
const ReadoutUnit kHertz = ReadoutUnit::Of("Hz", ReadoutKind::Frequency, 1, "Hz");
const ReadoutUnit kKiloHertz = ReadoutUnit::Of("kHz", ReadoutKind::Frequency, 1e3, "Hz");
const ReadoutUnit kVolts = ReadoutUnit::Of("V", ReadoutKind::Plain, 1, "V");
const ReadoutUnit kKiloVolts = ReadoutUnit::Of("kV", ReadoutKind::Plain, 1e3, "V");
const ReadoutUnit kAmps = ReadoutUnit::Of("A", ReadoutKind::Plain, 1, "A");
// The date unit shows no text; its factor makes one day 86400 s.
const ReadoutUnit kDays = ReadoutUnit::Of({}, ReadoutKind::Date, 86400, "s");

// When f0 and f0Magnitude are left at 0 the curve has no fundamental, so no order or share is
// read.
ReadoutCurve Curve(const char* name, ReadoutUnit x, ReadoutUnit y, double f0 = 0, double f0Magnitude = 0) {
  ReadoutCurve c;
  c.name = name;
  c.x = std::move(x);
  c.y = std::move(y);
  c.fundamental = f0;
  c.fundamentalMagnitude = f0Magnitude;
  return c;
}

TEST(ReadoutFormat, ValuesCarryTheirUnit) {
  struct Case {
    const char* what;
    double value;
    ReadoutUnit unit;
    const char* expected;
  };
  // Negative zero prints as 0, and float noise is rounded away; 3.4028234663852886e38 and NaN both
  // read "none". A probability value of 0 reads as 50 %.
  const Case cases[] = {
      {"kilovolts as shown", 11.5, kKiloVolts, "11.5 kV"},
      {"milliseconds", 12.5, kMillis, "12.5 ms"},
      {"no unit", -0.25, ReadoutUnit{}, "-0.25"},
      {"negative zero", -0.0, kVolts, "0 V"},
      {"float noise hidden", 249.99998474121094, kMillis, "250 ms"},
      {"a gap", 3.4028234663852886e38, kVolts, "none"},
      {"not a number", std::nan(""), kVolts, "none"},
      {"probability quantile 0", 0, ReadoutUnit::Of({}, ReadoutKind::Probability), "50 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadoutFormat::Value(c.value, c.unit), c.expected);
  }
}

TEST(ReadoutFormat, DateAxesReadInTheProgramsDateStyle) {
  // The date style is program-wide state, so it is saved and restored around the check to keep
  // other tests unaffected.
  const DateStyle before = ProgramDateStyle();
  SetProgramDateStyle(DateStyle::Iso);
  // Day 25569 is 1970-01-01; a quarter day and 80 ms later.
  const double days = 25569.25 + 0.080 / 86400;
  // 25569.25 days is 06:00 and the added 0.080 / 86400 day gives the .080.
  EXPECT_EQ(ReadoutFormat::Value(days, kDays), "1970-01-01 06:00:00.080");
  SetProgramDateStyle(before);
}

TEST(ReadoutFormat, DifferencesTakeAFittingPrefix) {
  struct Case {
    const char* what;
    double value;
    const char* base;
    const char* expected;
  };
  // The value gets an SI prefix: 2.5e-6 s becomes 2.5 µs, written with U+00B5. Time spans of an
  // hour or more add a clock, and -129600 s is -1.5 days, giving "-1 d 12:00:00". Bases other than
  // s and Hz stay unprefixed.
  const Case cases[] = {
      {"20 ms", 0.02, "s", "20 ms"},
      {"2.5 us", 2.5e-6, "s", "2.5 \u00B5s"},
      {"3 ns", 3e-9, "s", "3 ns"},
      {"just under a second rounds up", 0.99999999, "s", "1 s"},
      {"an hour with its clock", 3600, "s", "3600 s (1:00:00)"},
      {"a day and a half", -129600, "s", "-129600 s (-1 d 12:00:00)"},
      {"50 Hz", 50, "Hz", "50 Hz"},
      {"1.5 kHz", 1500, "Hz", "1.5 kHz"},
      {"2 MHz", 2e6, "Hz", "2 MHz"},
      {"other bases as they are", 0.002, "V", "0.002 V"},
      {"zero", 0, "s", "0 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadoutFormat::Prefixed(c.value, c.base), c.expected);
  }
}

TEST(ReadoutFormat, CursorsGiveDifferencesAndTheirInverseInUnits) {
  const ReadoutCurve vaMs = Curve("Va", kMillis, kKiloVolts);
  const ReadoutCurve vaSeconds = Curve("Va", kSeconds, kVolts);
  const ReadoutCurve vbMs = Curve("Vb", kMillis, kVolts);
  const ReadoutCurve iaMs = Curve("Ia", kMillis, kAmps);
  const ReadoutCurve eventsUs = Curve("E", kMicros, ReadoutUnit{});
  const ReadoutCurve trend = Curve("Vrms", kDays, kVolts);
  const ReadoutCurve spectrum = Curve("FFT(Va)", kHertz, kVolts, 50, 230);
  const ReadoutCurve plain = Curve("P", ReadoutUnit{}, ReadoutUnit{});
  struct Case {
    const char* what;
    ReadoutPoint a, b;
    std::vector<std::string> contains;
    std::vector<std::string> lacks;
  };
  // The seconds case shows dX is prefixed on its own, since 0.03 - 0.01 = 0.02 s reads 20 ms. In
  // the kV and V case, 300 V is 0.3 kV and 0.3 - 1.2 = -0.9 kV; dX is 0 there, so no inverse
  // appears. In the microsecond case, 1 / 2.5e-6 s = 400 kHz. In the date case, 1/24 day is 3600 s
  // and its inverse is 0.000277778 Hz. In the spectrum case, 250 / 50 is order 5 and 23 / 230 is
  // 10 %.
  const Case cases[] = {
      {"20 ms in ms: 50 Hz",
       {&vaMs, 5, 1.2},
       {&vaMs, 25, 0.5},
       {"A (Va): 5 ms, 1.2 kV", "B (Va): 25 ms, 0.5 kV", "dX = 20 ms, 1/dX = 50 Hz, dY = -0.7 kV"},
       {}},
      {"20 ms in s: the same",
       {&vaSeconds, 0.01, 0},
       {&vaSeconds, 0.03, 0},
       {"dX = 20 ms, 1/dX = 50 Hz"},
       {}},
      {"backwards", {&vaMs, 25, 0}, {&vaMs, 5, 0}, {"dX = -20 ms, 1/dX = -50 Hz"}, {}},
      {"kV and V subtract in A's unit", {&vaMs, 0, 1.2}, {&vbMs, 0, 300}, {"dY = -0.9 kV"}, {"1/dX"}},
      {"volts and amps do not subtract",
       {&vaMs, 0, 1},
       {&iaMs, 10, 2},
       {"dX = 10 ms, 1/dX = 100 Hz"},
       {"dY"}},
      {"microseconds",
       {&eventsUs, 0, 1},
       {&eventsUs, 2.5, 3},
       {"dX = 2.5 \u00B5s, 1/dX = 400 kHz, dY = 2"},
       {}},
      {"date axis: an hour",
       {&trend, 45000, 230},
       {&trend, 45000 + 1.0 / 24, 231},
       {"dX = 3600 s (1:00:00), 1/dX = 0.000277778 Hz, dY = 1 V"},
       {}},
      {"spectrum: 200 Hz apart is 5 ms",
       {&spectrum, 50, 230},
       {&spectrum, 250, 23},
       {"A (FFT(Va)): 50 Hz (order 1), 230 V (100 % of fundamental)",
        "B (FFT(Va)): 250 Hz (order 5), 23 V (10 % of fundamental)", "dX = 200 Hz, 1/dX = 5 ms"},
       {}},
      {"no units at all", {&plain, 1, 1}, {&plain, 5, 2}, {"dX = 4, 1/dX = 0.25, dY = 1"}, {}},
      {"one cursor only", {&vaMs, 5, 1.2}, {}, {"A (Va): 5 ms, 1.2 kV"}, {"dX", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = ReadoutFormat::Cursors(c.a, c.b);
    for (const std::string& s : c.contains)
      EXPECT_NE(text.find(s), std::string::npos) << text << "\n  lacks " << s;
    for (const std::string& s : c.lacks)
      EXPECT_EQ(text.find(s), std::string::npos) << text << "\n  has " << s;
  }
  // Two cursors at one X: no inverse rather than infinity.
  EXPECT_EQ(ReadoutFormat::Cursors({&vaMs, 5, 1}, {&vaMs, 5, 2}).find("1/dX"), std::string::npos);
  // Two empty points give an empty read-out.
  EXPECT_EQ(ReadoutFormat::Cursors({}, {}), "");
}

TEST(ReadoutFormat, SpectraReadHarmonicOrderAndShareOfTheFundamental) {
  struct Case {
    const char* what;
    ReadoutCurve curve;
    double x, y;
    const char* expected;
  };
  // A non-whole order prints two decimals: 150 / 60 = 2.50, with 0.2 / 8 = 2.5 %. In kHz, 0.35 /
  // 0.05 = 7 and 3 / 100 = 3 %. On the pu axis X is already the order, so only the Y share, 23 /
  // 230 = 10 %, is added.
  const Case cases[] = {
      {"fifth of 50 Hz at 10 %", Curve("S", kHertz, kVolts, 50, 230), 250, 23,
       "S: 250 Hz (order 5), 23 V (10 % of fundamental)"},
      {"fundamental itself", Curve("S", kHertz, kVolts, 50, 230), 50, 230,
       "S: 50 Hz (order 1), 230 V (100 % of fundamental)"},
      {"between harmonics", Curve("S", kHertz, kAmps, 60, 8), 150, 0.2,
       "S: 150 Hz (order 2.50), 0.2 A (2.5 % of fundamental)"},
      {"in kHz", Curve("S", kKiloHertz, kVolts, 0.05, 100), 0.35, 3,
       "S: 0.35 kHz (order 7), 3 V (3 % of fundamental)"},
      {"a scan has no fundamental", Curve("S", kHertz, kVolts), 250, 23, "S: 250 Hz, 23 V"},
      {"per unit of its fundamental: the axis is the order",
       Curve("S", ReadoutUnit::Of("pu"), kVolts, 0, 230), 5, 23, "S: 5 pu, 23 V (10 % of fundamental)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadoutFormat::Point(c.curve, c.x, c.y), c.expected);
  }
}

TEST(ReadoutFormat, PointerGivesXAndEveryAxisUnderTheMouse) {
  const ReadoutCurve va = Curve("Va", kMillis, kKiloVolts);
  // Each Y value is read in its own axis unit. The order needs only the fundamental frequency, 250
  // / 50 = 5, and an empty Y list leaves only X.
  EXPECT_EQ(ReadoutFormat::Pointer(12.5, va, {1.2, 3}, {kKiloVolts, kAmps}), "X = 12.5 ms, Y = 1.2 kV, 3 A");
  EXPECT_EQ(ReadoutFormat::Pointer(12.5, va, {7}, {ReadoutUnit{}}), "X = 12.5 ms, Y = 7");
  EXPECT_EQ(ReadoutFormat::Pointer(250, Curve("S", kHertz, kVolts, 50), {}, {}), "X = 250 Hz (order 5)");
}

// --- the units a graph's texts and read-outs name --------------------------------------------

// A 50 Hz sine of amplitude `peak` volts (or amps) as a recorder's channel, whose unit is kept
// as its fourth name.
std::unique_ptr<WaveStackObject> Channel(const char* name, std::uint16_t quantity, double peak,
                                         const char* unit) {
  // 400 samples 0.1 ms apart span 40 ms, which is two periods of 50 Hz.
  constexpr std::uint32_t n = 400;
  auto w = std::make_unique<WaveStackObject>(n, quantity);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double t = i * 1e-4;
    w->x->samples[i] = static_cast<float>(t);
    w->y->samples[i] = static_cast<float>(peak * std::sin(2 * std::numbers::pi * 50 * t));
  }
  w->RecomputeMinMax();
  // A milli prefix on the time quantity makes X read in ms once the unit scales are applied.
  w->units[0].SetPrefixCode(kPrefixMilli);
  w->units[0].quantityId = kQtyTime;
  w->ApplyUnitScales();
  w->SetNames("/tmp/fault.cfg", "fault", name, "A", "Feeder 12", unit, "WAVE");
  return w;
}

// Gives the largest absolute Y of a series, whether it is stored in uniform or general form.
double Peak(const GraphSeriesPlan& s) {
  double m = 0;
  for (std::size_t i = 0; i < s.Size(); ++i) m = std::max(m, std::fabs(s.uniform ? s.yUniform[i] : s.y[i]));
  return m;
}

TEST(GraphReadoutUnits, ScaledCurvesAreNamedAndReadInTheirNewUnit) {
  PreferenceSettings prefs;
  std::unique_ptr<WaveStackObject> va = Channel("Va", kQtyVoltage, 11000, "V");
  std::unique_ptr<WaveStackObject> ia = Channel("Ia", kQtyCurrent, 400, "A");
  std::vector<StackObject*> curves{va.get(), ia.get()};
  GraphDocument doc(prefs);
  doc.Init(GraphSelection{}, curves);
  {
    const GraphPlan plan = doc.BuildPlan();
    EXPECT_NE(plan.title.find("(V)"), std::string::npos) << plan.title;  // the recorder's unit, true so far
    EXPECT_EQ(plan.series[0].readout.x, kMillis);
    // The sample at 5 ms sits at sin(π/2), so the peak reads 11000 V.
    EXPECT_EQ(ReadoutFormat::Y(Peak(plan.series[0]), plan.series[0].readout), "11000 V");
    // Half a period of 50 Hz between two samples the cursors could sit on.
    const ReadoutPoint a{&plan.series[0].readout, 5, 0}, b{&plan.series[0].readout, 15, 0};
    EXPECT_NE(ReadoutFormat::Cursors(a, b).find("dX = 10 ms, 1/dX = 100 Hz"), std::string::npos);
  }

  // Scaled to kV as the units dialog does it: the values, the read-out, the title, the legend
  // and the axis all say kV, and nothing says V for it any more.
  va->units[1].SetPrefixCode(kPrefixKilo);
  // The kilo prefix rescales the samples only when ApplyUnitScales runs. CurveChanged must then
  // report true before the rebuilt plan is checked.
  va->ApplyUnitScales();
  ASSERT_TRUE(doc.CurveChanged(va.get()));
  GraphPlan plan = doc.BuildPlan();
  // 11000 V / 1000 gives 11.
  EXPECT_NEAR(Peak(plan.series[0]), 11, 0.01);
  EXPECT_EQ(plan.series[0].readout.y, kKiloVolts);
  EXPECT_EQ(ReadoutFormat::Y(11, plan.series[0].readout), "11 kV");
  EXPECT_EQ(plan.title.find("(V)"), std::string::npos) << plan.title;
  EXPECT_NE(plan.title.find("(kV)"), std::string::npos) << plan.title;
  EXPECT_EQ(doc.WindowTitle(), plan.title);
  EXPECT_EQ(plan.series[0].legend.find("(V)"), std::string::npos) << plan.series[0].legend;
  EXPECT_NE(plan.series[0].legend.find("kV"), std::string::npos) << plan.series[0].legend;
  EXPECT_EQ(plan.yAxes.at(0).title, "Voltage (kV)");
  // With one curve, the cursor label adds "(kV)" after the name.
  EXPECT_EQ(ReadoutFormat::Cursors({&plan.series[0].readout, 5, 1}, {}), "A (Va)(kV): 5 ms, 1 kV");
  {
    // Beside Vb in V the legend adds each unit; the read-out, whose values carry it, does not.
    std::unique_ptr<WaveStackObject> vb = Channel("Vb", kQtyVoltage, 11000, "V");
    std::vector<StackObject*> both{va.get(), vb.get()};
    GraphDocument pair(prefs);
    pair.Init(GraphSelection{}, both);
    const GraphPlan p = pair.BuildPlan();
    EXPECT_EQ(p.series[0].legend, "Va (kV)");
    EXPECT_EQ(p.series[1].legend, "Vb (V)");
    // B's 500 V is 0.5 kV in A's unit, so dY = 0.5 - 1 = -0.5 kV.
    EXPECT_EQ(ReadoutFormat::Cursors({&p.series[0].readout, 5, 1}, {&p.series[1].readout, 15, 500}),
              "A (Va): 5 ms, 1 kV    B (Vb): 15 ms, 500 V    dX = 10 ms, 1/dX = 100 Hz, dY = -0.5 kV");
  }
  // The current is untouched: still amps, named so.
  EXPECT_EQ(plan.series[1].readout.y, kAmps);
  EXPECT_NE(plan.series[1].legend.find("(A)"), std::string::npos) << plan.series[1].legend;
  // The stack keeps the names the file gave.
  EXPECT_EQ(va->name4.str(), "V");

  // Per unit of an 11 kV base: "pu" everywhere, never V or kV over per-unit values.
  va->bases[1].enabled = 1;
  // An 11 kV peak over a base of 11 gives 1.0 pu.
  va->bases[1].baseValue = 11;
  va->ApplyUnitScales();
  ASSERT_TRUE(doc.CurveChanged(va.get()));
  plan = doc.BuildPlan();
  EXPECT_NEAR(Peak(plan.series[0]), 1.0, 0.001);
  EXPECT_EQ(plan.yAxes.at(0).title, "Voltage (pu)");
  EXPECT_EQ(plan.series[0].readout.y.text, "pu");
  EXPECT_NE(plan.title.find("(pu)"), std::string::npos) << plan.title;
}

TEST(GraphReadoutUnits, SpectraKnowTheirFundamental) {
  PreferenceSettings prefs;
  // Bins every 10 Hz; 50 Hz fundamental of 200 V, fifth harmonic of 20 V (10 %).
  constexpr std::uint32_t n = 101;
  auto s = std::make_unique<SpectrumStackObject>(n, kQtyVoltage);
  for (std::uint32_t k = 0; k < n; ++k) {
    s->x->samples[k] = static_cast<float>(10.0 * k);
    // Bin 5 is 50 Hz at 200 and bin 25 is 250 Hz at 20; every other bin holds 0.01.
    s->y->samples[k] = k == 5 ? 200.0f : k == 25 ? 20.0f : 0.01f;
  }
  s->units[0].quantityId = kQtyFrequency;
  s->RecomputeMinMax();
  s->ApplyUnitScales();
  s->SetNames("/tmp/fault.cfg", "fault", "FFT(Va)", "", "", "", "SPEC");
  std::vector<StackObject*> curves{s.get()};
  GraphDocument doc(prefs);
  doc.Init(GraphSelection{}, curves);
  GraphPlan plan = doc.BuildPlan();
  const ReadoutCurve& r = plan.series.at(0).readout;
  EXPECT_EQ(r.x.kind, ReadoutKind::Frequency);
  // 250 / 50 = order 5 and 20 / 200 = 10 %.
  EXPECT_EQ(ReadoutFormat::Point(r, 250, 20), "FFT(Va): 250 Hz (order 5), 20 V (10 % of fundamental)");

  // In kV the share stays the same; the magnitude reads in kV.
  s->units[1].SetPrefixCode(kPrefixKilo);
  s->ApplyUnitScales();
  ASSERT_TRUE(doc.CurveChanged(s.get()));
  plan = doc.BuildPlan();
  // 20 V becomes 0.02 kV, and the share is still 10 %.
  EXPECT_EQ(ReadoutFormat::Y(0.02, plan.series.at(0).readout), "0.02 kV (10 % of fundamental)");
}

// Harmonic simulation results: frequencies over the fundamental are harmonic orders, a plain
// number, not a "pu" of hertz.
TEST(GraphReadoutUnits, HarmonicOrderAxis) {
  PreferenceSettings prefs;
  auto s = std::make_unique<SpectrumStackObject>(3, kQtyVoltage);
  for (std::uint32_t k = 0; k < 3; ++k) {
    // X is 50, 150 and 250 Hz with Y of 1, 1/3 and 1/5; over the 50 Hz base these are orders 1, 3
    // and 5.
    s->x->samples[k] = 50.0f * float(2 * k + 1);
    s->y->samples[k] = 1.0f / float(2 * k + 1);
  }
  s->units[0].quantityId = kQtyHarmonic;
  s->bases[0].enabled = 1;
  s->bases[0].baseValue = 50.0;
  s->RecomputeMinMax();
  s->ApplyUnitScales();
  s->SetNames("/tmp/case1.sho", "case1", "BUS1", "", "SUM0", "", "SPEC");
  std::vector<StackObject*> curves{s.get()};
  GraphDocument doc(prefs);
  doc.Init(GraphSelection{}, curves);
  const GraphPlan plan = doc.BuildPlan();
  EXPECT_EQ(plan.xAxis.title, "Harmonic order");
  // The order axis carries no unit text.
  EXPECT_EQ(plan.series.at(0).readout.x.text, "");
  EXPECT_NEAR(plan.xAxis.max, 5.0, 1.0);  // orders 1, 3 and 5, not 250 Hz

  // Per unit of another quantity still reads "pu".
  s->units[0].quantityId = kQtyFrequency;
  s->ApplyUnitScales();
  ASSERT_TRUE(doc.CurveChanged(s.get()));
  EXPECT_EQ(doc.BuildPlan().xAxis.title, "Frequency (pu)");
}

}  // namespace
}  // namespace vesk
