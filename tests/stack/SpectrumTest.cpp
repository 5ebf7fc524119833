/*
 * Checks the spectrum summary figures, the TIF weighting, the harmonic lookup, and arithmetic on
 * spectra, scans and X-Y curves, each built by the curve fixtures. Spectra hold magnitudes in y
 * and phases in radians in z. The operand `a` is reused across cases, so each operation must
 * return a new object and leave `a` unchanged. Fields such as fundamentalBin and the X base are
 * set before ComputeSummary, which reads them, and Summary is read only after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "CurveFixtures.h"

namespace vesk {
namespace {

using test::MakeSpectrum;
using test::P;

constexpr double kPi = std::numbers::pi;

// With the fundamental at 60 Hz, 180 Hz is harmonic 3. The first case therefore has thd = 5 / 100
// · 100 = 5 %, rmsFH = √(100² + 5²) ≈ 100.1249 and asum = 100 + 5. In the second case 150 Hz is
// 2.5 times 60 Hz and counts only as interharmonic, giving tid = 10 %.
TEST(SpectrumSummary, HarmonicIndices) {
  struct Case {
    const char* what;
    std::vector<float> f, m;
    int fundamentalBin;  // preset (-1: found by the summary)
    // Written into bases[0].baseValue. A value of 60 makes the 60 Hz bin the fundamental, so thd =
    // 80 / 50 · 100 = 160 %. A value of 1 leaves the largest bin, 120 Hz, so 60 Hz becomes
    // interharmonic at 50 / 80 · 100 = 62.5 %.
    double xBase;
    int wantBin;
    double thd, tid, td, rmsH, rmsI, rmsFH, rmsTotal, asum;
  } cases[] = {
      {"5 % fifth-like harmonic",
       {0, 60, 120, 180},
       {0, 100, 0, 5},
       1,
       1.0,
       1,
       5,
       0,
       5,
       5,
       0,
       100.124922,
       100.124922,
       105},
      // No harmonic content besides the fundamental: the harmonic RMS is 0.
      {"interharmonic at 150 Hz", {60, 150}, {100, 10}, -1, 1.0, 0, 0, 10, 10, 0, 10, 100, 100.498756, 110},
      {"bin at the X base wins over a larger bin",
       {0, 60, 120},
       {0, 50, 80},
       -1,
       60.0,
       1,
       160,
       0,
       160,
       80,
       0,
       94.339811,
       94.339811,
       130},
      {"default base: the largest bin",
       {0, 60, 120},
       {0, 50, 80},
       -1,
       1.0,
       2,
       0,
       62.5,
       62.5,
       0,
       50,
       80,
       94.339811,
       130},
  };
  for (const auto& c : cases) {
    auto s = MakeSpectrum(c.f, c.m);
    // Both presets go in before ComputeSummary, which reads them and picks its own fundamental
    // when the preset is -1.
    s->fundamentalBin = c.fundamentalBin;
    s->bases[0].baseValue = c.xBase;
    s->ComputeSummary();
    const SpectrumSummaryData* d = s->Summary();
    ASSERT_NE(d, nullptr) << c.what;
    EXPECT_EQ(s->fundamentalBin, c.wantBin) << c.what;
    EXPECT_NEAR(d->thd, c.thd, 1e-4) << c.what;
    EXPECT_NEAR(d->tid, c.tid, 1e-4) << c.what;
    EXPECT_NEAR(d->td, c.td, 1e-4) << c.what;
    EXPECT_NEAR(d->rmsH, c.rmsH, 1e-4) << c.what;
    EXPECT_NEAR(d->rmsI, c.rmsI, 1e-4) << c.what;
    EXPECT_NEAR(d->rmsFH, c.rmsFH, 1e-4) << c.what;
    EXPECT_NEAR(d->rmsTotal, c.rmsTotal, 1e-4) << c.what;
    EXPECT_NEAR(d->asum, c.asum, 1e-4) << c.what;
  }
}

TEST(SpectrumSummary, TifAndTextTable) {
  // One 60 Hz bin and one at 1000 Hz (weights 4.5 and 5000).
  auto s = MakeSpectrum({60, 1000}, {3, 4});
  s->fundamentalBin = 0;
  s->ComputeSummary();
  const SpectrumSummaryData* d = s->Summary();
  // Each bin's magnitude times its weight: √((3 · 4.5)² + (4 · 5000)²) ≈ 20000.0046.
  const double it = std::sqrt(std::pow(3 * 4.5, 2) + std::pow(4 * 5000.0, 2));
  EXPECT_NEAR(d->it, it, 1e-6 * it);
  // TIF divides IT by the total RMS of the magnitudes, √(3² + 4²) = 5.
  EXPECT_NEAR(d->tif, it / 5.0, 1e-6 * it);
  EXPECT_EQ(d->columnCount, 10);
  EXPECT_EQ(d->rowCount, 12);
  // The text table is 10 columns by 12 rows but holds only 24 cells, so cells is not the full
  // grid. Cell 0 is the label "Freq :" with its flag set, and cell 1 is the value " 60" without
  // it.
  ASSERT_EQ(d->cells.size(), 24u);
  EXPECT_EQ(d->cells[0], (SummaryCell{0, 3, 5, true, "Freq :"}));
  EXPECT_EQ(d->cells[1], (SummaryCell{0, 3, 5, false, " 60"}));
  EXPECT_EQ(d->cells[22].text, "IT   :");

  // With all magnitudes zero, TIF and THD are expected to come out 0, although their denominators
  // are 0.
  auto zeros = MakeSpectrum({0, 60, 120}, {0, 0, 0});
  zeros->ComputeSummary();
  EXPECT_EQ(zeros->Summary()->tif, 0.0);
  EXPECT_EQ(zeros->Summary()->thd, 0.0);

  auto empty = std::make_unique<SpectrumStackObject>();
  empty->ComputeSummary();  // no bins: all zero, no crash
  EXPECT_EQ(empty->Summary()->frequency, 0.0);
  EXPECT_EQ(empty->fundamentalBin, -1);
}

TEST(SpectrumSummary, MissingBinsAreSkipped) {
  // The NaN at 0 Hz is passed over, so the fundamental is still found at bin 1 and the sums hold
  // only 100 and 5.
  auto s = MakeSpectrum({0, 60, 120, 180}, {std::nanf(""), 100, 0, 5});
  s->ComputeSummary();
  EXPECT_EQ(s->fundamentalBin, 1);
  EXPECT_NEAR(s->Summary()->thd, 5, 1e-6);
  EXPECT_NEAR(s->Summary()->asum, 105, 1e-6);
}

// The cases mix points on and off table rows: 179 Hz sits just under the 30 at 180 Hz. From 4380
// Hz the weight drops about 2.1774 per Hz, so 4400 Hz is 20 such steps below 2190.
TEST(TifWeighting, TableAndRamps) {
  struct Case {
    double f, w;
  } cases[] = {
      {0, 0},       {60, 4.5},    {179, 29.7875}, {180, 30},    {240, 127.5},
      {1000, 5000}, {1010, 5050}, {2820, 10210},  {4380, 2190}, {4400, 2190 - 20 * 2.1774193548387095},
      {6000, 0}};
  for (const auto& c : cases) EXPECT_NEAR(TifWeight(c.f), c.w, 1e-9) << c.f;
}

// With the fundamental at 60 Hz, harmonic 5 is 300 Hz and 1 % of it is 3 Hz. 299 and 302.9 fall
// inside and return bin 2 with its magnitude 3; 296 and 304 fall outside and return bin -1 with
// value 0.
TEST(HarmonicValue, FindsBinWithinOnePercent) {
  struct Case {
    std::vector<float> f;
    double h;
    int bin;
    double value;
  } cases[] = {
      {{60, 120, 299}, 5, 2, 3},  {{60, 120, 302.9f}, 5, 2, 3}, {{60, 120, 296}, 5, -1, 0},
      {{60, 120, 304}, 5, -1, 0}, {{60, 120, 180}, 2, 1, 2},
  };
  for (const auto& c : cases) {
    auto s = MakeSpectrum(c.f, {1, 2, 3});
    s->fundamentalBin = 0;
    s->ComputeSummary();
    HarmonicLookup r = HarmonicValue(*s, c.h);
    EXPECT_EQ(r.bin, c.bin) << c.f[2];
    EXPECT_DOUBLE_EQ(r.value, c.value) << c.f[2];
  }
  SpectrumStackObject none;
  EXPECT_EQ(HarmonicValue(none, 1).bin, -1);
}

// a holds 2∠0 and 1∠π/2, and b holds 1∠π and 1∠π/2. Adding gives 2 − 1 = 1∠0 and j + j = 2∠π/2,
// and subtracting leaves 0 in bin 1 with phase 0. Dividing subtracts phases, 0 − π = −π. Negating
// adds π without wrapping, so π/2 becomes 3π/2.
TEST(SpectrumOperations, MagnitudeAndPhase) {
  auto a = MakeSpectrum({60, 120}, {2, 1}, {0, float(kPi / 2)});
  auto b = MakeSpectrum({60, 120}, {1, 1}, {float(kPi), float(kPi / 2)});
  // 20 · log10(2) ≈ 6.02 dB is the ratio of the first bins' magnitudes, 2 and 1; the second bins,
  // 1 and 1, give 0 dB.
  const float db2 = float(20 * std::log10(2.0));
  using Op = std::function<std::unique_ptr<StackObject>()>;
  struct Case {
    const char* what;
    Op op;
    std::vector<float> mag, phase;
  } cases[] = {
      {"add", [&] { return a->Add(b.get(), true, 0); }, {1, 2}, {0, float(kPi / 2)}},
      {"subtract to zero", [&] { return a->Subtract(b.get(), true, 0); }, {3, 0}, {0, 0}},
      {"multiply", [&] { return a->Multiply(b.get(), true, 0); }, {2, 1}, {float(kPi), float(kPi)}},
      {"divide", [&] { return a->Divide(b.get(), true, 0); }, {2, 1}, {float(-kPi), 0}},
      {"add constant to real part",
       [&] { return a->Add(nullptr, false, 1); },
       {3, float(std::sqrt(2.0))},
       {0, float(kPi / 4)}},
      {"multiply constant", [&] { return a->Multiply(nullptr, false, 3); }, {6, 3}, {0, float(kPi / 2)}},
      {"divide by constant 0", [&] { return a->Divide(nullptr, false, 0); }, {0, 0}, {0, float(kPi / 2)}},
      {"negate", [&] { return a->Negate(); }, {2, 1}, {float(kPi), float(3 * kPi / 2)}},
      {"invert", [&] { return a->Invert(); }, {0.5f, 1}, {0, float(-kPi / 2)}},
      {"square", [&] { return a->Square(); }, {4, 1}, {0, float(kPi)}},
      {"square root", [&] { return a->SquareRoot(); }, {float(std::sqrt(2.0)), 1}, {0, float(kPi / 4)}},
      {"abs value", [&] { return a->AbsValue(); }, {2, 1}, {0, float(kPi / 2)}},
      {"V,I dB", [&] { return a->VIdBRatio(b.get(), 0); }, {db2, 0}, {0, float(kPi / 2)}},
      {"Pwr dB against 0", [&] { return a->PwrdBRatio(nullptr, 0); }, {30, 30}, {0, float(kPi / 2)}},
  };
  for (const auto& c : cases) {
    auto r = c.op();
    ASSERT_NE(r, nullptr) << c.what;
    // The result must stay a spectrum with a phase array, so z is checked before its samples are
    // read.
    ASSERT_NE(dynamic_cast<SpectrumStackObject*>(r.get()), nullptr) << c.what;
    ASSERT_NE(P(r).z, nullptr) << c.what;
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(P(r).y->samples[i], c.mag[i], 1e-5) << c.what << " mag " << i;
      EXPECT_NEAR(P(r).z->samples[i], c.phase[i], 1e-5) << c.what << " phase " << i;
    }
  }
}

TEST(ScanSummary, StoredMinimumAndMaximum) {
  auto s = std::make_unique<ScanStackObject>();
  test::Fill(*s, {10, 20, 30}, {1, 5, -2}, {0, 0, 0});
  s->units[1].SetPrefixCode(kPrefixKilo);
  s->ApplyUnitScales();
  ASSERT_NE(s->Summary(), nullptr);
  // After a kilo prefix and ApplyUnitScales, the summary still reports the stored samples' range,
  // -2 and 5, in four cells: two labels and two values.
  EXPECT_EQ(s->Summary()->min, -2);
  EXPECT_EQ(s->Summary()->max, 5);
  ASSERT_EQ(s->Summary()->cells.size(), 4u);
  EXPECT_EQ(s->Summary()->Text(), "Min: -2\nMax: 5\n");
  auto r = s->Multiply(nullptr, false, 2);
  ASSERT_NE(dynamic_cast<ScanStackObject*>(r.get()), nullptr);
  // Multiplying by the constant 2 keeps the scan type and doubles each sample.
  EXPECT_EQ(P(r).y->samples, (std::vector<float>{2, 10, -4}));
}

TEST(XYOperations, RealOrMagnitudePhaseByTheZArray) {
  auto plain = std::make_unique<XYStackObject>();
  test::Fill(*plain, {0, 1, 2}, {1, -2, 3});
  auto withZ = std::make_unique<XYStackObject>();
  test::Fill(*withZ, {0, 1, 2}, {1, 2, 3}, {0.5f, 0.5f, 0.5f});
  auto n1 = plain->Negate();
  EXPECT_EQ(P(n1).y->samples, (std::vector<float>{-1, 2, -3}));
  // With a z array the curve counts as magnitude and phase: negating keeps the magnitudes and adds
  // π to each phase, giving 0.5 + π.
  auto n2 = withZ->Negate();
  EXPECT_EQ(P(n2).y->samples, (std::vector<float>{1, 2, 3}));
  EXPECT_NEAR(P(n2).z->samples[0], 0.5 + kPi, 1e-6);
  EXPECT_EQ(n2->typeCode, kTypeXY);
  // Integrate of a magnitude/phase X-Y curve integrates both arrays.
  auto i = withZ->Integrate();
  // Trapezoids of width 1 give 0, then (1 + 2) / 2 = 1.5, then 1.5 + (2 + 3) / 2 = 4; the constant
  // 0.5 of z integrates to 0, 0.5, 1.
  EXPECT_EQ(P(i).y->samples, (std::vector<float>{0, 1.5f, 4}));
  EXPECT_EQ(P(i).z->samples, (std::vector<float>{0, 0.5f, 1}));
  plain->ComputeSummary();
  // An X-Y curve gets no summary object.
  EXPECT_EQ(plain->summary, nullptr);
}

}  // namespace
}  // namespace vesk
