// Magnitude-duration curves: Add joins two event lists, every other use is refused; and the
// equipment tolerance curves drawn behind their graphs, point by point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/stack/TrendStackObject.h"
#include "vesk32/stack/stats/MagDurStackObject.h"
#include "vesk32/stack/stats/ToleranceCurves.h"

namespace vesk {
namespace {

// Builds n events where event i lasts firstDuration*(i+1) and has magnitude firstMagnitude+0.25*i.
// For example, Events(5, 3.5f, 112.0f) gives durations 3.5, 7, 10.5, 14 and 17.5, and magnitudes
// 112 to 113. Limits and display scales are refreshed after the samples are written, so both
// describe the filled values.
std::unique_ptr<MagDurStackObject> Events(std::size_t n, float firstDuration, float firstMagnitude) {
  auto e = std::make_unique<MagDurStackObject>(std::uint32_t(n));
  for (std::size_t i = 0; i < n; ++i) {
    e->x->samples[i] = firstDuration * float(i + 1);
    e->y->samples[i] = firstMagnitude + 0.25f * float(i);
  }
  e->RecomputeMinMax();
  e->ApplyUnitScales();
  return e;
}

TEST(MagDur, AddPutsTheSecondCurvesEventsAfterTheFirsts) {
  auto a = Events(10, 0.0125f, 40.0f);
  auto b = Events(5, 3.5f, 112.0f);
  // A prefix and a base on the first curve do not scale the joined events.
  a->units[1].SetPrefixCode(kPrefixKilo);
  a->bases[1].baseValue = 2.0;
  a->bases[1].enabled = 1;
  a->ApplyUnitScales();
  RecordingMessenger m;
  ScopedMessenger scope(m);
  // The operand form (curve pointer, true, unused constant) joins b's events onto a's. The result
  // comes back as the StackObject base, so its class is checked by cast.
  std::unique_ptr<StackObject> r = a->Add(b.get(), true, 0.0);
  ASSERT_TRUE(r);
  auto* sum = dynamic_cast<MagDurStackObject*>(r.get());
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->typeCode, kTypeMagDur);
  ASSERT_EQ(sum->pointCount, 15u);
  ASSERT_EQ(sum->x->size(), 15u);
  ASSERT_EQ(sum->y->size(), 15u);
  for (std::size_t i = 0; i < 15; ++i) {
    // Indices 0..9 come from a and 10..14 from b at k = i-10. For example, i = 12 reads b's third
    // event, with duration 10.5 and magnitude 112.5.
    const MagDurStackObject& from = i < 10 ? *a : *b;
    const std::size_t k = i < 10 ? i : i - 10;
    EXPECT_EQ(sum->x->samples[i], from.x->samples[k]) << i;
    EXPECT_EQ(sum->y->samples[i], from.y->samples[k]) << i;
  }
  EXPECT_EQ(sum->x->displayScale, 1.0f);
  EXPECT_EQ(sum->y->displayScale, 1.0f);
  // The X minimum is a's first duration, 0.0125. The X maximum is b's last, 3.5*5 = 17.5, and the
  // Y maximum is 112+0.25*4 = 113.
  EXPECT_FLOAT_EQ(sum->x->min, 0.0125f);
  EXPECT_FLOAT_EQ(sum->x->max, 17.5f);
  EXPECT_FLOAT_EQ(sum->y->max, 113.0f);
  // The joined curve carries these fixed quantity ids on its X and Y units, whatever prefix a had.
  EXPECT_EQ(sum->units[0].quantityId, 2145);
  EXPECT_EQ(sum->units[1].quantityId, 2144);
  // Joining two event lists is accepted, so nothing is posted to the messenger.
  EXPECT_TRUE(m.messages.empty());
  // Events have no summary.
  sum->ComputeSummary();
  EXPECT_EQ(sum->summary, nullptr);
}

// Each call below is refused by returning nullptr and posting one message. That includes Add when
// its operand is a constant or a curve of another class.
TEST(MagDur, EveryOtherOperationIsRefused) {
  auto a = Events(3, 0.01f, 50.0f);
  auto trend = std::make_unique<TrendStackObject>(3, kQtyVoltage);
  RecordingMessenger m;
  ScopedMessenger scope(m);
  EXPECT_EQ(a->Add(nullptr, false, 5.0), nullptr);     // a constant adds no events
  EXPECT_EQ(a->Add(trend.get(), true, 0.0), nullptr);  // nor does a trend
  EXPECT_EQ(a->Subtract(a.get(), true, 0.0), nullptr);
  EXPECT_EQ(a->Multiply(nullptr, false, 2.0), nullptr);
  EXPECT_EQ(a->Negate(), nullptr);
  EXPECT_EQ(a->SquareRoot(), nullptr);
  EXPECT_EQ(a->CumProb(), nullptr);
  // Seven refused calls give exactly seven messages, all with the same text.
  ASSERT_EQ(m.messages.size(), 7u);
  for (const auto& shown : m.messages)
    EXPECT_EQ(shown.text, "Requested operation not supported for this object type.");
}

// For each tolerance choice the table gives the curve names in order and the point count of each.
// The values -1, 6 and 7 give no curves at all.
TEST(ToleranceCurves, EachChoiceHasItsCurvesWithTheirPointCounts) {
  struct Want {
    int choice;
    std::vector<std::pair<std::string, std::size_t>> curves;
  } want[] = {
      {kToleranceCbema, {{"CBEMA Lower", 102}, {"CBEMA Upper", 102}}},
      {kToleranceItic, {{"ITIC Lower", 21}, {"ITIC Upper", 21}}},
      {kToleranceSemi, {{"SEMI", 26}}},
      {kToleranceDpdtRelay, {{"DPDT Relay", 23}}},
      {kTolerancePowerSupply, {{"24 VDC Pwr Sup", 23}}},
      {kTolerancePlc, {{"PLC Controller", 23}}},
      {-1, {}},
      {6, {}},
      {7, {}},
  };
  for (const Want& w : want) {
    SCOPED_TRACE(w.choice);
    const std::vector<ToleranceCurve> curves = ToleranceCurvesOf(w.choice);
    ASSERT_EQ(curves.size(), w.curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
      EXPECT_EQ(curves[i].name, w.curves[i].first);
      EXPECT_EQ(curves[i].points.size(), w.curves[i].second) << curves[i].name;
      // Durations only have to be non-decreasing. Equal neighbours are allowed, so a step can be
      // drawn as two points at one duration.
      for (std::size_t k = 1; k < curves[i].points.size(); ++k)
        EXPECT_GE(curves[i].points[k].duration, curves[i].points[k - 1].duration)
            << curves[i].name << " " << k;
    }
    // The background holds one plotable object per tolerance curve, so its size matches the curve
    // count.
    EXPECT_EQ(MakeToleranceBackground(w.choice).size(), w.curves.size());
  }
}

// The magnitude a curve gives at a duration that is one of its points (the last point there).
double MagnitudeAt(const ToleranceCurve& c, double duration) {
  // It starts at NaN, so a duration that is not a point fails the EXPECT_EQ, since NaN equals
  // nothing. Because the last match wins, a duration repeated at a step reads the magnitude after
  // the step.
  double m = NAN;
  for (const TolerancePoint& p : c.points)
    if (p.duration == duration) m = p.magnitude;
  return m;
}

TEST(ToleranceCurves, SpotValues) {
  const std::vector<ToleranceCurve> cbema = ToleranceCurvesOf(kToleranceCbema);
  const std::vector<ToleranceCurve> itic = ToleranceCurvesOf(kToleranceItic);
  const ToleranceCurve semi = ToleranceCurvesOf(kToleranceSemi)[0];
  const ToleranceCurve relay = ToleranceCurvesOf(kToleranceDpdtRelay)[0];
  const ToleranceCurve supply = ToleranceCurvesOf(kTolerancePowerSupply)[0];
  const ToleranceCurve plc = ToleranceCurvesOf(kTolerancePlc)[0];
  struct Spot {
    const ToleranceCurve& curve;
    double duration, magnitude;
  } spots[] = {
      {cbema[0], 1e-10, 0},
      {cbema[0], 0.008, 0},
      {cbema[0], 0.009, 10.96234},
      {cbema[0], 0.02, 65.28183},
      {cbema[0], 0.7, 84.6096},
      {cbema[0], 2, 86.67439},
      {cbema[0], 3, 87},
      {cbema[0], 1e11, 87},
      {cbema[1], 1e-10, 602.4176},
      {cbema[1], 1e-6, 587.9046},
      {cbema[1], 2e-5, 353.3482},
      {cbema[1], 9e-4, 170.9724},
      {cbema[1], 0.05, 108.1986},
      {cbema[1], 0.1, 106.7661},
      {cbema[1], 0.2, 106},
      {cbema[1], 9e4, 106},
      {itic[0], 0.02, 0},
      {itic[0], 0.020001, 70},
      {itic[0], 0.500001, 80},
      {itic[0], 10, 90},
      {itic[1], 1.67e-4, 500},
      {itic[1], 0.001, 200},
      {itic[1], 0.003, 140},
      {itic[1], 0.500001, 110},
      {semi, 0.0199999, 0},
      {semi, 0.02, 50},
      {semi, 0.2, 70},
      {semi, 9.999999, 80},
      {semi, 1e8, 90},
      {relay, 0.01, 0},
      {relay, 0.029999, 0},
      {relay, 0.03, 75},
      {relay, 0.1, 75},
      {relay, 1e10, 75},
      {supply, 0.1, 0},
      {supply, 0.15, 70},
      {plc, 0.599999, 0},
      {plc, 0.6, 47},
      {plc, 1, 47},
  };
  // Each spot must be an exact point of its curve with an exact magnitude. There is no
  // interpolation between points.
  for (const Spot& s : spots)
    EXPECT_EQ(MagnitudeAt(s.curve, s.duration), s.magnitude) << s.curve.name << " " << s.duration;

  // The CBEMA grid: 1e-10 .. 1e-6, 1..9 x 10^k for k = -5 .. 4, 1e5 .. 1e11; each the decimal.
  std::vector<double> grid = {1e-10, 1e-9, 1e-8, 1e-7, 1e-6};
  const char* digits = "123456789";
  for (int k = -5; k <= 4; ++k)
    for (int m = 0; m < 9; ++m)
      grid.push_back(std::stod(std::string(1, digits[m]) + "e" + std::to_string(k)));
  for (double d : {1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11}) grid.push_back(d);
  for (const ToleranceCurve& c : cbema) {
    ASSERT_EQ(c.points.size(), grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i)
      EXPECT_EQ(c.points[i].duration, grid[i]) << c.name << " " << i;
  }
  // The step curves start at 1e-10 s and end at 1e10 s.
  for (const ToleranceCurve* c : {&relay, &supply, &plc}) {
    EXPECT_EQ(c->points.front().duration, 1e-10) << c->name;
    EXPECT_EQ(c->points.back().duration, 1e10) << c->name;
  }
}

// The background objects are plotable curves tagged with the source "BACKGROUND". Their X and Y
// samples are the curve points narrowed to float.
TEST(ToleranceCurves, BackgroundCurvesArePlotableAndNamed) {
  const auto curves = MakeToleranceBackground(kToleranceItic);
  const std::vector<ToleranceCurve> itic = ToleranceCurvesOf(kToleranceItic);
  ASSERT_EQ(curves.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const PlotableStackObject& c = *curves[i];
    SCOPED_TRACE(c.name1.str());
    EXPECT_EQ(c.name1.str(), itic[i].name);
    EXPECT_EQ(c.source.str(), "BACKGROUND");
    EXPECT_EQ(c.typeCode, kTypeMagDur);
    EXPECT_EQ(c.axisCount, 2u);
    ASSERT_EQ(c.pointCount, 21u);
    for (std::size_t k = 0; k < 21; ++k) {
      EXPECT_EQ(c.x->samples[k], float(itic[i].points[k].duration));
      EXPECT_EQ(c.y->samples[k], float(itic[i].points[k].magnitude));
    }
    EXPECT_EQ(c.x->displayScale, 1.0f);
    EXPECT_EQ(c.y->displayScale, 1.0f);
    // Both ITIC curves span durations from 1e-6 s to 1e10 s, so their X limits are equal.
    EXPECT_EQ(c.x->min, 1e-6f);
    EXPECT_EQ(c.x->max, 1e10f);
  }
  // Y limits differ per curve: the lower curve runs 0 to 90 and the upper one 110 to 500.
  EXPECT_EQ(curves[0]->y->min, 0.0f);
  EXPECT_EQ(curves[0]->y->max, 90.0f);
  EXPECT_EQ(curves[1]->y->min, 110.0f);
  EXPECT_EQ(curves[1]->y->max, 500.0f);
}

}  // namespace
}  // namespace vesk
