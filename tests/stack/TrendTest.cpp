// Trend curves: class defaults, summaries with and without time stamps, and their arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "base/Messenger.h"
#include "vesk32/stack/TrendStackObject.h"
#include "vesk32/stack/stats/SampleStatistics.h"

namespace vesk {
namespace {

std::unique_ptr<TrendStackObject> MakeTrend(const std::vector<float>& xs, const std::vector<float>& ys,
                                            std::vector<double> stamps = {}) {
  auto t = std::make_unique<TrendStackObject>(std::uint32_t(xs.size()), kQtyVoltage);
  t->x->samples = xs;
  t->y->samples = ys;
  t->xPrecise = std::move(stamps);
  t->RecomputeMinMax();
  t->ApplyUnitScales();
  return t;
}

// Runs with the local time zone set to UTC, so that local dates are known.
struct TimeZone {
  std::string old;
  bool had = false;
  explicit TimeZone(const char* zone) {
    if (const char* tz = std::getenv("TZ")) old = tz, had = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (had)
      setenv("TZ", old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
};

// What a trend's class gives the curves made from it: two axes, so arithmetic is on real values
// (negation flips the sign rather than turning a phase), the Y quantity it was made for, and
// without time stamps a summary of plain statistics.
TEST(Trend, ResultsStayRealValuedTrendsOfTheirQuantity) {
  auto t = std::make_unique<TrendStackObject>(3, kQtyCurrent);
  const float ys[] = {1, -2, 3};
  for (std::size_t i = 0; i < 3; ++i) {
    t->x->samples[i] = float(i);
    t->y->samples[i] = ys[i];
  }
  t->RecomputeMinMax();
  t->ApplyUnitScales();
  EXPECT_FALSE(t->HasTimeStamps());
  auto n = t->Negate();
  const auto* r = dynamic_cast<const TrendStackObject*>(n.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->z, nullptr);
  EXPECT_EQ(r->y->samples, (std::vector<float>{-1, 2, -3}));
  EXPECT_EQ(r->units[1].quantityId, kQtyCurrent);
  ASSERT_NE(r->Summary(), nullptr);
  EXPECT_FALSE(r->Summary()->timeStamped);
}

TEST(Trend, SummaryWithoutTimeStamps) {
  auto t = MakeTrend({0, 1, 2, 3, 4}, {3, 1, std::numeric_limits<float>::quiet_NaN(), 2, 4});
  const auto* s = t->Summary();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->timeStamped);
  EXPECT_EQ(s->rowCount, 5);
  // The missing sample is left out.
  EXPECT_EQ(s->Text(), "Samples: 4\nMin    : 1\nMax    : 4\nAvg    : 2.5\nRange  : 3\n");
  EXPECT_DOUBLE_EQ(s->stats.median, 2.5);
  EXPECT_NEAR(s->stats.variance, 5.0 / 3.0, 1e-12);

  // Shown in displayed units: kilo prefix divides by 1000.
  t->units[1].SetPrefixCode(kPrefixKilo);
  t->ApplyUnitScales();
  EXPECT_FLOAT_EQ(float(t->Summary()->stats.max), 0.004f);
}

TEST(Trend, SummaryWithTimeStamps) {
  // Five hours west of Greenwich: the summary still shows UTC, as tables and exports do.
  TimeZone west("XST5");
  // 2024-03-05 14:07:08.6 rounds up to :09; the last stamp rounds down.
  const double first = 1709647628.6, last = 1709651229.4;
  auto t = MakeTrend({0, 1, 2}, {1, 2, 3}, {first, first + 1800, last});
  const auto* s = t->Summary();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->timeStamped);
  EXPECT_EQ(s->rowCount, 13);
  EXPECT_EQ(s->Text(),
            "   From: 03/05/24\n         14:07:09 UTC\n     To: 03/05/24\n         15:07:09 UTC\nSamples: 3\n"
            "Min    : 1\nMax    : 3\nRange  : 2\nMean   : 2\nStd Dev: 1\nVar    : 1\nStd Err: 0.57735\nMode  "
            " : 2\n");
}

TEST(Trend, StatisticsEdges) {
  struct Case {
    const char* what;
    std::vector<float> v;
    double median, variance;
    std::size_t count;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"odd count", {3, 1, 2}, 2, 1, 3},
      {"even count", {4, 1, 3, 2}, 2.5, 5.0 / 3.0, 4},
      {"one value has no spread", {7}, 7, 0, 1},
      {"nothing but missing values", {nan, nan}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto s = ComputeStatistics(c.v);
    EXPECT_EQ(s.count, c.count) << c.what;
    EXPECT_DOUBLE_EQ(s.median, c.median) << c.what;
    EXPECT_NEAR(s.variance, c.variance, 1e-12) << c.what;
    EXPECT_NEAR(s.stdErr, c.count ? std::sqrt(c.variance / double(c.count)) : 0.0, 1e-12) << c.what;
  }
}

TEST(Trend, ArithmeticGivesTrends) {
  RecordingMessenger rm;
  ScopedMessenger scope(rm);
  auto a = MakeTrend({0, 1, 2}, {1, 2, 3});
  auto b = MakeTrend({0, 1, 2}, {10, 20, 30});
  struct Case {
    const char* what;
    std::unique_ptr<StackObject> result;
    std::vector<float> expected;
  };
  Case cases[] = {
      {"add", a->Add(b.get(), true, 0), {11, 22, 33}},
      {"subtract constant", a->Subtract(nullptr, false, 1), {0, 1, 2}},
      {"multiply", a->Multiply(b.get(), true, 0), {10, 40, 90}},
      {"negate", a->Negate(), {-1, -2, -3}},
      {"square", a->Square(), {1, 4, 9}},
      {"abs", a->Negate()->AbsValue(), {1, 2, 3}},
      {"dB of 10x", b->VIdBRatio(a.get(), 0), {20, 20, 20}},
  };
  for (auto& c : cases) {
    ASSERT_NE(c.result, nullptr) << c.what;
    const auto* t = dynamic_cast<const TrendStackObject*>(c.result.get());
    ASSERT_NE(t, nullptr) << c.what;
    ASSERT_EQ(t->y->samples.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NEAR(t->y->samples[i], c.expected[i], 1e-5) << c.what;
    EXPECT_NE(t->Summary(), nullptr) << c.what;
  }
  EXPECT_TRUE(rm.messages.empty());
  // Operations a trend does not offer answer with the default message.
  EXPECT_EQ(a->Integrate(), nullptr);
  EXPECT_EQ(rm.Texts(), std::vector<std::string>{"Requested operation not supported for this object type."});
}

}  // namespace
}  // namespace vesk
