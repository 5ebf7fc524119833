/*
 * Checks that wave curves give wave results with the expected samples, quantities and inherited
 * settings for element-wise arithmetic, integration, summaries and XY pairing. Each test builds
 * operands with the shared fixtures MakeWave and MakeSine, runs an operation that returns a
 * StackObject, and reads it back through Xs, Ys and P. Most tests are tables of cases run in one
 * loop, each labelled with its own name, so a failing check tells which case it came from. After
 * the table has run, the first operand is checked to be unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "CurveFixtures.h"
#include "base/Messenger.h"

namespace vesk {
namespace {

using test::MakeSine;
using test::MakeWave;
using test::P;
using test::Xs;
using test::Ys;

// A NaN sample stands for a missing value; the summary cases expect it to be skipped.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An ASSERT inside a void helper returns only from the helper. A length mismatch therefore skips
// the per-sample checks while the calling test goes on. The default tolerance absorbs float
// rounding of the log10 and sqrt results.
void ExpectSamples(const std::vector<float>& got, const std::vector<float>& want, const std::string& what,
                   float tol = 1e-4f) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " sample " << i;
}

// The expected values pin down the edge rules. Dividing by the constant 0 gives all zeros, and
// inverting 0 gives 0. The square root of a negative sample gives 0. In dB ratios a zero divisor
// gives +30 and a zero dividend gives -30, so a/b on sample 1 (-1/0) gives 30 and on sample 2
// (0/2) gives -30.
TEST(WaveOperations, ElementWiseTable) {
  auto a = MakeWave({0, 1, 2, 3}, {2, -1, 0, 4});
  auto b = MakeWave({0, 1, 2, 3}, {1, 0, 2, -4}, kQtyCurrent);
  // db2 = 20*log10(2) ≈ 6.02 and pdb2 = 10*log10(2) ≈ 3.01. Against the constant 2, sample 4 gives
  // 20*log10(4/2) = db2 and sample -1 gives 20*log10(1/2) = -db2, since only the magnitude counts.
  const float db2 = float(20 * std::log10(2.0)), pdb2 = float(10 * std::log10(2.0));
  using Op = std::function<std::unique_ptr<StackObject>()>;
  struct Case {
    const char* what;
    Op op;
    std::vector<float> want;
    std::uint16_t quantity;
  } cases[] = {
      {"add constant", [&] { return a->Add(nullptr, false, 1.5); }, {3.5f, 0.5f, 1.5f, 5.5f}, kQtyVoltage},
      {"subtract constant", [&] { return a->Subtract(nullptr, false, 1); }, {1, -2, -1, 3}, kQtyVoltage},
      {"multiply constant", [&] { return a->Multiply(nullptr, false, -2); }, {-4, 2, 0, -8}, kQtyVoltage},
      {"divide constant", [&] { return a->Divide(nullptr, false, 2); }, {1, -0.5f, 0, 2}, kQtyVoltage},
      {"divide by constant 0", [&] { return a->Divide(nullptr, false, 0); }, {0, 0, 0, 0}, kQtyVoltage},
      {"negate", [&] { return a->Negate(); }, {-2, 1, 0, -4}, kQtyVoltage},
      {"invert, 0 stays 0", [&] { return a->Invert(); }, {0.5f, -1, 0, 0.25f}, kQtyVoltage},
      {"square", [&] { return a->Square(); }, {4, 1, 0, 16}, kQtyVoltage},
      {"square root, 0 below 0",
       [&] { return a->SquareRoot(); },
       {float(std::sqrt(2.0)), 0, 0, 2},
       kQtyVoltage},
      {"abs value", [&] { return a->AbsValue(); }, {2, 1, 0, 4}, kQtyVoltage},
      {"V,I dB against constant 0",
       [&] { return a->VIdBRatio(nullptr, 0); },
       {30, 30, 30, 30},
       kQtyDbRelative},
      {"V,I dB against 2", [&] { return a->VIdBRatio(nullptr, 2); }, {0, -db2, -30, db2}, kQtyDbRelative},
      {"Pwr dB against 2", [&] { return a->PwrdBRatio(nullptr, 2); }, {0, -pdb2, -30, pdb2}, kQtyDbRelative},
      {"integrate", [&] { return a->Integrate(); }, {0, 0.5f, 0, 2}, kQtyVoltage},
      {"I squared t", [&] { return a->ISquaredT(); }, {0, 2.5f, 3, 11}, kQtyMagnitude},
      {"add curve", [&] { return a->Add(b.get(), true, 99); }, {3, -1, 2, 0}, kQtyVoltage},
      {"subtract curve", [&] { return a->Subtract(b.get(), true, 99); }, {1, -1, -2, 8}, kQtyVoltage},
      {"multiply curve", [&] { return a->Multiply(b.get(), true, 99); }, {2, 0, 0, -16}, kQtyVoltage},
      {"divide curve, 0 divisor", [&] { return a->Divide(b.get(), true, 99); }, {2, 0, 0, -1}, kQtyVoltage},
      {"power", [&] { return a->Power(*b); }, {2, 0, 0, -16}, kQtyInstantaneousPower},
      {"energy", [&] { return a->Energy(*b); }, {0, 1, 1, -7}, kQtyEnergy},
      // Opposite signs give the dB of the magnitude ratio.
      {"V,I dB curve", [&] { return a->VIdBRatio(b.get(), 0); }, {db2, 30, -30, 0}, kQtyDbRelative},
      {"Pwr dB curve", [&] { return a->PwrdBRatio(b.get(), 0); }, {pdb2, 30, -30, 0}, kQtyDbRelative},
  };
  for (const auto& c : cases) {
    auto r = c.op();
    ASSERT_NE(r, nullptr) << c.what;
    // Both the type code and the dynamic type must be wave, so results are no base StackObject.
    EXPECT_EQ(r->typeCode, kTypeWave) << c.what;
    EXPECT_NE(dynamic_cast<WaveStackObject*>(r.get()), nullptr) << c.what;
    ExpectSamples(Ys(r), c.want, c.what);
    ExpectSamples(Xs(r), {0, 1, 2, 3}, c.what);
    EXPECT_EQ(r->units[1].quantityId, c.quantity) << c.what;
    // Every result sample must be finite, including the division-by-zero and dB cases.
    for (float v : Ys(r)) EXPECT_TRUE(std::isfinite(v)) << c.what;
    const auto& y = *P(r).y;
    // The result's min and max must equal those of its own samples. They compare exactly because
    // both come from the same floats.
    float lo = *std::min_element(y.samples.begin(), y.samples.end());
    float hi = *std::max_element(y.samples.begin(), y.samples.end());
    EXPECT_EQ(y.min, lo) << c.what;
    EXPECT_EQ(y.max, hi) << c.what;
    ASSERT_NE(r->summary, nullptr) << c.what;  // results come with their summary
  }
  // Every operation above ran on `a`, so this proves none of them wrote into the operand.
  ExpectSamples(a->y->samples, {2, -1, 0, 4}, "operand unchanged");
}

// The step comes from the first samples only. With two samples it is 1.0 whatever their spacing:
// (2+4)/2 = 3. With three or more it is (x2 - x0)/2, so a late gap at x = 5 still adds 0.5 per
// sample. Empty input gives empty output.
TEST(WaveOperations, IntegrationStep) {
  struct Case {
    std::vector<float> xs, ys, want;
  } cases[] = {
      {{0, 0.001f}, {2, 4}, {0, 3}},                                 // two samples: step 1.0
      {{0, 0.5f, 1.0f}, {1, 1, 1}, {0, 0.5f, 1.0f}},                 // (x2 - x0) / 2
      {{0, 0.5f, 1.0f, 5.0f}, {1, 1, 1, 1}, {0, 0.5f, 1.0f, 1.5f}},  // step from the first samples only
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    auto w = MakeWave(c.xs, c.ys);
    ExpectSamples(Ys(w->Integrate()), c.want, "integrate");
  }
}

// A zero maps to 0 and does not stop the samples after it from being inverted.
TEST(WaveOperations, InvertKeepsGoingAfterAZero) {
  auto w = MakeWave({0, 1, 2, 3}, {4, 0, -2, 0.5f});
  ExpectSamples(Ys(w->Invert()), {0.25f, 0, -0.5f, 2}, "invert");
}

// The X unit and X base, the trigger and the source info are copied from the first operand. On Y
// the prefix is reset to none with multiplier 1, and the base is disabled with value 1.
TEST(WaveOperations, ResultTakesUnitsTriggerAndSourceInfoOfFirstOperand) {
  auto a = MakeWave({0, 1, 2}, {1, 2, 3});
  a->units[1].SetPrefixCode(kPrefixKilo);
  a->bases[0].enabled = 1;
  a->bases[0].baseValue = 0.02;
  a->bases[1].enabled = 1;
  a->bases[1].baseValue = 230;
  a->hasTrigger = 1;
  a->triggerOffset = 0.25;
  a->hasSourceInfo = 1;
  a->sourceInfo.startTime = {45000, 3600.5};
  a->sourceInfo.quantityTypeId[3] = 0x7f;
  auto r = a->Multiply(nullptr, false, 2);
  const auto& p = P(r);
  EXPECT_EQ(p.units[0], a->units[0]);  // time axis: the unit is kept
  EXPECT_EQ(p.units[1].prefixCode, kPrefixNone);
  EXPECT_EQ(p.units[1].multiplier, 1.0);
  EXPECT_EQ(p.units[1].quantityId, kQtyVoltage);
  EXPECT_EQ(p.bases[0], a->bases[0]);
  EXPECT_EQ(p.bases[1].enabled, 0u);
  EXPECT_EQ(p.bases[1].baseValue, 1.0);
  EXPECT_EQ(p.hasTrigger, 1u);
  EXPECT_EQ(p.triggerOffset, 0.25);
  EXPECT_EQ(p.hasSourceInfo, 1u);
  EXPECT_EQ(p.sourceInfo, a->sourceInfo);
  // X display: ms (1000 x), Y: the base was reset so values show as they are.
  EXPECT_FLOAT_EQ(p.x->displayScale, float((1.0 / 0.02) / 1e-3));
  EXPECT_FLOAT_EQ(p.y->displayScale, 1.0f);
}

// Amplitude 3 gives rms 3/sqrt(2) ≈ 2.121, an average of |y| of 2*3/pi ≈ 1.910, crest factor
// sqrt(2) and form factor pi/(2*sqrt(2)) ≈ 1.111. An all-zero wave must give 0 factors. In the
// missing-sample case the values 1, -3 and 2 give rms sqrt(14/3) ≈ 2.160, an average of |y| of 2
// and a crest factor of 3/2.160.
TEST(WaveSummary, KnownSignals) {
  const double A = 3.0;
  struct Case {
    const char* what;
    std::unique_ptr<WaveStackObject> wave;
    double rms, avg, cf, ff, absMax, tol;
  };
  Case cases[] = {
      {"sine, whole periods", MakeSine(A, 10, 64), A / std::sqrt(2.0), 2 * A / std::numbers::pi,
       std::sqrt(2.0), std::numbers::pi / (2 * std::sqrt(2.0)), A, 1e-3},
      {"zero everywhere", MakeWave({0, 1, 2}, {0, 0, 0}), 0, 0, 0, 0, 0, 1e-12},
      {"square wave", MakeWave({0, 1, 2, 3}, {-2, 2, -2, 2}), 2, 2, 1, 1, 2, 1e-9},
      {"missing samples are skipped", MakeWave({0, 1, 2, 3}, {1, kNaN, -3, 2}), std::sqrt(14.0 / 3), 2,
       3 / std::sqrt(14.0 / 3), std::sqrt(14.0 / 3) / 2, 3, 1e-6},
  };
  for (auto& c : cases) {
    c.wave->ComputeSummary();
    const WaveSummaryData* s = c.wave->Summary();
    ASSERT_NE(s, nullptr) << c.what;
    // The tolerance is relative for values above 1 and absolute below.
    EXPECT_NEAR(s->rms, c.rms, c.tol * std::max(1.0, c.rms)) << c.what;
    EXPECT_NEAR(s->avg, c.avg, c.tol * std::max(1.0, c.avg)) << c.what;
    EXPECT_NEAR(s->crestFactor, c.cf, c.tol * 2) << c.what;
    EXPECT_NEAR(s->formFactor, c.ff, c.tol * 2) << c.what;
    EXPECT_NEAR(s->absMax, c.absMax, 1e-5) << c.what;
    EXPECT_FALSE(std::isnan(s->min) || std::isnan(s->max)) << c.what;
  }
  EXPECT_NEAR(cases[0].wave->Summary()->formFactor, 1.11, 0.005);
  // The Y range also skips the NaN sample: -3 and 2.
  EXPECT_EQ(cases[3].wave->y->min, -3.0f);
  EXPECT_EQ(cases[3].wave->y->max, 2.0f);
}

// With the kilo prefix, 1000, -3000, 2000 and 0 display as 1, -3, 2 and 0. The average of their
// magnitudes is (1+3+2+0)/4 = 1.5. The table holds 14 cells over 7 rows, two cells a row.
TEST(WaveSummary, TextTableAndDisplayUnits) {
  auto w = MakeWave({0, 1, 2, 3}, {1000, -3000, 2000, 0});
  w->units[1].SetPrefixCode(kPrefixKilo);
  w->ApplyUnitScales();
  const WaveSummaryData* s = w->Summary();
  ASSERT_NE(s, nullptr);
  // The display scale is a float, so kilo is 1e-3 to single precision.
  EXPECT_NEAR(s->max, 2.0, 1e-6);
  EXPECT_NEAR(s->min, -3.0, 1e-6);
  EXPECT_NEAR(s->absMax, 3.0, 1e-6);
  EXPECT_NEAR(s->avg, 1.5, 1e-6);
  EXPECT_EQ(s->columnCount, 8);
  EXPECT_EQ(s->rowCount, 7);
  ASSERT_EQ(s->cells.size(), 14u);
  EXPECT_EQ(s->cells[0], (SummaryCell{0, 2, 3, true, "Max:"}));
  EXPECT_EQ(s->cells[1], (SummaryCell{0, 2, 5, false, " 2"}));
  EXPECT_EQ(s->cells[13].row, 6);
  EXPECT_EQ(s->Text().substr(0, 26), "Max: 2\nMin: -3\nAvg: 1.5\nAb");
}

// With base 230 and the sqrt(2) form, 325.27 displays as 325.27/(230*1.414) ≈ 1.0. Base 0 with
// milli gives 325.27/1e-3 = 325270. Form 7 with base 2 gives 162.635.
TEST(WaveSummary, PerUnitBaseAndPrefixScaleTheDisplay) {
  auto w = MakeWave({0, 1}, {325.27f, -325.27f});
  w->bases[1].enabled = 1;
  w->bases[1].baseValue = 230;
  w->bases[1].baseForm = 1;  // sqrt(2)
  w->ApplyUnitScales();
  EXPECT_NEAR(w->Summary()->max, 325.27 / (230 * 1.41421356237), 1e-5);
  w->bases[1].baseValue = 0;  // an enabled base of 0 counts as 1
  w->units[1].SetPrefixCode(kPrefixMilli);
  w->ApplyUnitScales();
  EXPECT_NEAR(w->Summary()->max, 325270, 0.1);
  w->bases[1].baseForm = 7;  // outside the table: factor 1
  w->bases[1].baseValue = 2;
  w->units[1].SetNoPrefix();
  w->ApplyUnitScales();
  EXPECT_NEAR(w->Summary()->max, 325.27 / 2, 1e-4);
}

// X takes a's values and Y takes b's. On different grids the union {0, 0.5, 1, 2, 3} is used, with
// interpolation inside each curve and 0 outside it. So a at 0.5 gives 1.5 and at 3 gives 0, while
// b at 0 gives 0 and at 2 gives 30.
TEST(XYCombine, PairsValuesOfTwoCurves) {
  struct Case {
    const char* what;
    std::vector<float> ax, ay, bx, by, wantX, wantY;
  } cases[] = {
      {"same grid: points in time order",
       {0, 1, 2, 3},
       {1, 3, -1, 2},
       {0, 1, 2, 3},
       {10, 20, 30, 40},
       {1, 3, -1, 2},
       {10, 20, 30, 40}},
      {"different grids: union, 0 outside",
       {0, 1, 2},
       {1, 2, 3},
       {0.5f, 1, 3},
       {10, 20, 40},
       {1, 1.5f, 2, 3, 0},
       {0, 10, 20, 30, 40}},
  };
  for (const auto& c : cases) {
    auto a = MakeWave(c.ax, c.ay, kQtyVoltage);
    auto b = MakeWave(c.bx, c.by, kQtyCurrent);
    a->units[1].SetPrefixCode(kPrefixKilo);
    auto r = a->XYCombine(*b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->typeCode, kTypeWave) << c.what;  // the first operand's class
    ExpectSamples(Xs(r), c.wantX, c.what);
    ExpectSamples(Ys(r), c.wantY, c.what);
    // Unit roles move: a's Y unit, kilo prefix included, becomes the X unit.
    EXPECT_EQ(r->units[0], a->units[1]) << c.what;
    EXPECT_EQ(r->units[1], b->units[1]) << c.what;
    EXPECT_FALSE(P(r).HasPreciseX()) << c.what;
  }
}

// The precise grids merge into offsets {0, 0.5, 1, 2}. a interpolates to 5.5 at 0.5, and b is 0
// before its first stamp. The result carries no precise X, and an XY operand keeps the XY class.
TEST(XYCombine, PreciseTimesGiveValuesOnX) {
  auto a = MakeWave({0, 1, 2}, {5, 6, 7});
  auto b = MakeWave({0, 1, 2}, {1, 2, 3});
  a->xPrecise = {1.7e9, 1.7e9 + 1, 1.7e9 + 2};
  b->xPrecise = {1.7e9 + 0.5, 1.7e9 + 1, 1.7e9 + 2};
  auto r = a->XYCombine(*b);
  ASSERT_NE(r, nullptr);
  ExpectSamples(Xs(r), {5, 5.5f, 6, 7}, "x = a's values on the merged precise grid");
  ExpectSamples(Ys(r), {0, 1, 2, 3}, "y");
  EXPECT_TRUE(P(r).xPrecise.empty());
  auto xy = std::make_unique<XYStackObject>();
  test::Fill(*xy, {3, 1, 2}, {1, 1, 1});
  auto r2 = xy->XYCombine(*xy);
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r2->typeCode, kTypeXY);
}

}  // namespace
}  // namespace vesk
