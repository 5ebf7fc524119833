/*
 * Tests how plotable curves compare and merge their X grids: the tolerance of SameGrid, the union
 * grid built by MergeGrids, both operands' Y given on it by AlignOperands, linear Resample, min
 * and max of CurveArray, and Resize. Cases run from tables and each failure is labelled with its
 * text. A missing sample is a quiet NaN, and outside an operand's span its aligned value is 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CurveFixtures.h"

namespace vesk {
namespace {

using test::MakeWave;
using test::P;
using test::Xs;
using test::Ys;

// Marks a missing sample in the cases below.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SameGrid, Cases) {
  struct Case {
    const char* what;
    std::vector<float> ax, bx;
    std::vector<double> ap, bp;
    bool same;
  } cases[] = {
      {"identical", {0, 0.1f, 0.2f}, {0, 0.1f, 0.2f}, {}, {}, true},
      {"within 1e-8 of the span", {0, 1, 2}, {0, 1 + 1e-8f, 2}, {}, {}, true},
      {"apart by more", {0, 1, 2}, {0, 1.001f, 2}, {}, {}, false},
      {"different counts", {0, 1, 2}, {0, 1}, {}, {}, false},
      {"no samples", {}, {}, {}, {}, false},
      {"precise, within tolerance",
       {0, 1, 2},
       {0, 1, 2},
       {1e9, 1e9 + 1, 1e9 + 2},
       {1e9, 1e9 + 1 + 1e-9, 1e9 + 2},
       true},
      {"precise, one differs",
       {0, 1, 2},
       {0, 1, 2},
       {1e9, 1e9 + 1, 1e9 + 2},
       {1e9, 1e9 + 1.5, 1e9 + 2},
       false},
      {"precise on one only", {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {}, false},
      {"single equal sample", {5}, {5}, {}, {}, true},
  };
  // Only X and xPrecise differ between cases, Y is all ones. An empty grid never matches, not even
  // another empty one, a single equal sample does, and xPrecise on one side only makes the grids
  // differ.
  for (const auto& c : cases) {
    auto a = MakeWave(c.ax, std::vector<float>(c.ax.size(), 1));
    auto b = MakeWave(c.bx, std::vector<float>(c.bx.size(), 1));
    // When both sides have xPrecise it decides: 1e9 + 1 + 1e-9 matches 1e9 + 1, but 1e9 + 1.5 does
    // not.
    a->xPrecise = c.ap;
    b->xPrecise = c.bp;
    EXPECT_EQ(a->SameGrid(*b), c.same) << c.what;
  }
}

TEST(MergeGrids, UnionAndAlignment) {
  struct Case {
    const char* what;
    std::vector<float> ax, ay, bx, by;
    bool differs;
    std::vector<float> x, aAligned, bAligned;
  } cases[] = {
      {"union; 0 outside each operand",
       {0, 1, 2},
       {1, 2, 3},
       {0.5f, 1, 3},
       {10, 20, 40},
       true,
       {0, 0.5f, 1, 2, 3},
       {1, 1.5f, 2, 3, 0},
       {0, 10, 20, 30, 40}},
      {"one grid within 1e-8: no interpolation",
       {0, 0.1f, 0.2f},
       {1, 2, 3},
       {0, 0.1f + 1e-10f, 0.2f},
       {4, 5, 6},
       false,
       {0, 0.1f, 0.2f},
       {1, 2, 3},
       {4, 5, 6}},
      {"different steps",
       {0, 2, 4},
       {0, 2, 4},
       {0, 1, 2, 3, 4},
       {1, 1, 1, 1, 1},
       true,
       {0, 1, 2, 3, 4},
       {0, 1, 2, 3, 4},
       {1, 1, 1, 1, 1}},
      {"missing sample skipped by interpolation",
       {0, 0.5f, 1, 1.5f, 2},
       {1, 1, 1, 1, 1},
       {0, 1, 2},
       {0, kNaN, 4},
       true,
       {0, 0.5f, 1, 1.5f, 2},
       {1, 1, 1, 1, 1},
       {0, 1, 2, 3, 4}},
      {"empty second operand", {0, 1}, {3, 4}, {}, {}, true, {0, 1}, {3, 4}, {0, 0}},
  };
  for (const auto& c : cases) {
    auto a = MakeWave(c.ax, c.ay);
    auto b = MakeWave(c.bx, c.by);
    WaveStackObject r;
    // MergeGrids sets the grid and point count of r and returns whether the grids differed; false
    // means the shared grid was taken as is.
    bool differed = r.MergeGrids(*a, *b);
    EXPECT_EQ(differed, c.differs) << c.what;
    EXPECT_EQ(r.x->samples, c.x) << c.what;
    EXPECT_EQ(r.pointCount, c.x.size()) << c.what;
    // AlignOperands uses that answer: when the grids did not differ, b's Y is handed over without
    // a copy, as the data check below shows.
    auto al = r.AlignOperands(differed, *a, *b, false);
    EXPECT_EQ(std::vector<float>(al.a.y.begin(), al.a.y.end()), c.aAligned) << c.what;
    std::vector<float> bAligned(al.b.y.begin(), al.b.y.end());
    ASSERT_EQ(bAligned.size(), c.bAligned.size()) << c.what;
    // In the first case a reads 1.5 at 0.5 and 0 at 3, past its last X, while b reads 0 at 0,
    // before its first X, and 30 at 2, halfway from 20 to 40. In the fourth, b's NaN at X = 1 is
    // skipped, so b runs straight from 0 to 4.
    for (std::size_t i = 0; i < bAligned.size(); ++i)
      EXPECT_FLOAT_EQ(bAligned[i], c.bAligned[i]) << c.what << i;
    if (!differed) {
      EXPECT_EQ(al.b.y.data(), b->y->samples.data()) << c.what;  // the operand's own samples
    }
  }
}

TEST(MergeGrids, AddOnTheUnionOfTwoGrids) {
  auto a = MakeWave({0, 1, 2}, {1, 2, 3});
  auto b = MakeWave({0.5f, 1, 3}, {10, 20, 40});
  // On the union grid, 0.5 gives 1.5 from a plus 10 from b, so 11.5, and 3 gives 0 from a plus 40.
  auto r = a->Add(b.get(), true, 0);
  EXPECT_EQ(Xs(r), (std::vector<float>{0, 0.5f, 1, 2, 3}));
  EXPECT_EQ(Ys(r), (std::vector<float>{1, 11.5f, 22, 33, 40}));
  // A missing sample of one operand on a shared grid stays missing, and min/max skip it.
  auto c = MakeWave({0, 1, 2}, {1, kNaN, 3});
  // c and a share a grid, so NaN plus 2 stays NaN, and min and max come from 2 and 6 alone.
  auto d = c->Add(a.get(), true, 0);
  EXPECT_TRUE(std::isnan(Ys(d)[1]));
  EXPECT_EQ(P(d).y->min, 2.0f);
  EXPECT_EQ(P(d).y->max, 6.0f);
}

TEST(MergeGrids, PreciseGridsGiveSampleNumbers) {
  auto a = MakeWave({0, 1, 2}, {1, 2, 3});
  auto b = MakeWave({0, 1, 2}, {10, 20, 40});
  const double t0 = 1.7e9;
  a->xPrecise = {t0, t0 + 1, t0 + 2};
  b->xPrecise = {t0 + 0.5, t0 + 1, t0 + 3};
  WaveStackObject r;
  // With xPrecise on both, X becomes sample numbers 0 to 4 and the union of times goes to
  // xPrecise; alignment interpolates on the times, so a reads 1.5 at t0 + 0.5 and b reads 30 at t0
  // + 2.
  EXPECT_TRUE(r.MergeGrids(*a, *b));
  EXPECT_EQ(r.x->samples, (std::vector<float>{0, 1, 2, 3, 4}));
  EXPECT_EQ(r.xPrecise, (std::vector<double>{t0, t0 + 0.5, t0 + 1, t0 + 2, t0 + 3}));
  auto al = r.AlignOperands(true, *a, *b, false);
  EXPECT_EQ(std::vector<float>(al.a.y.begin(), al.a.y.end()), (std::vector<float>{1, 1.5f, 2, 3, 0}));
  EXPECT_EQ(std::vector<float>(al.b.y.begin(), al.b.y.end()), (std::vector<float>{0, 10, 20, 30, 40}));
}

TEST(Resample, LinearInsideZeroOutside) {
  const std::vector<float> sx = {1, 2, 4}, sy = {10, 20, 0};
  struct Case {
    float t, want;
  } cases[] = {{0.5f, 0}, {1, 10}, {1.5f, 15}, {2, 20}, {3, 10}, {4, 0}, {4.5f, 0}};
  std::vector<float> targets, out(std::size(cases));
  for (const auto& c : cases) targets.push_back(c.t);
  // Source points (1, 10), (2, 20), (4, 0): 3 lies halfway from 2 to 4 and gives 10, 4 gives its
  // own sample 0, and 0.5 and 4.5 lie outside and give 0.
  PlotableStackObject::Resample(out, targets, sy, sx);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_FLOAT_EQ(out[i], cases[i].want) << cases[i].t;
  // A target equal to a source X gives that sample unchanged, also in the double variant.
  std::vector<float> one(1);
  const std::vector<double> dsx = {1e9, 1e9 + 1}, dt = {1e9 + 1};
  const std::vector<float> dsy = {0.1f, 0.3f};
  PlotableStackObject::Resample(one, dt, dsy, dsx);
  EXPECT_EQ(one[0], 0.3f);
  // Targets that step back do not read outside the source.
  std::vector<float> back(3);
  const std::vector<float> bt = {3, 1.5f, 2};
  PlotableStackObject::Resample(back, bt, sy, sx);
  EXPECT_EQ(back, (std::vector<float>{10, 15, 20}));
}

TEST(CurveArrays, MinMaxSkipMissingSamples) {
  struct Case {
    std::vector<float> v;
    float min, max;
  } cases[] = {
      {{3}, 3, 3}, {{kNaN, 2, -1, kNaN}, -1, 2}, {{kNaN, kNaN}, 0, 0}, {{}, 0, 0}, {{-5, -7, -6}, -7, -5}};
  for (const auto& c : cases) {
    // CurveArray computes min and max when built, skipping NaN; with no number left both are 0.
    CurveArray a(c.v);
    EXPECT_EQ(a.min, c.min);
    EXPECT_EQ(a.max, c.max);
  }
}

TEST(PlotableStackObject, ResizeGivesFreshArrays) {
  auto w = MakeWave({0, 1, 2}, {1, 2, 3});
  w->xPrecise = {0, 1, 2};
  // Ratio, side and display scale are moved off their defaults so Resize is seen to reset them to
  // 1, 'P' and 1.
  w->primaryRatio = 100;
  w->ratioSide = 'S';
  w->y->displayScale = 0.5f;
  w->Resize(5);
  EXPECT_EQ(w->pointCount, 5u);
  EXPECT_EQ(w->y->samples, std::vector<float>(5, 0.0f));
  EXPECT_EQ(w->y->displayScale, 1.0f);
  EXPECT_EQ(w->xPrecise.size(), 5u);
  EXPECT_EQ(w->primaryRatio, 1.0);
  EXPECT_EQ(w->ratioSide, 'P');
  EXPECT_EQ(w->z, nullptr);  // arrays that were absent stay absent
}

}  // namespace
}  // namespace vesk
