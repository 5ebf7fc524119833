// Redraw cost of a huge curve through the min/max pyramid against a plain 3000-point polyline of
// the same chart size, and the pyramid build against one pass over the samples.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vesk32/graphs/ScaleCalculator.h"
#include "vesk32/graphs/chart/ChartModel.h"
#include "vesk32/graphs/chart/ChartRenderer.h"

namespace {

using namespace vesk::chart;

// 10^8 floats take 400 MB as a raw vector.
constexpr std::size_t kBig = 100'000'000;
constexpr std::size_t kSmall = 3000;
const QSize kSize(1600, 900);

std::vector<float> Samples(std::size_t n) {
  std::vector<float> y(n);
  // A modulated sine with a little deterministic hash noise: every column has a real min and max.
  std::uint32_t h = 1;
  // The seed is fixed, so every run draws the same data. h >> 8 keeps 24 bits, and dividing by
  // 2^24 maps them to [0, 1); after the 0.5 shift and the 0.05 factor the noise spans ±0.025.
  for (std::size_t i = 0; i < n; ++i) {
    h = h * 1664525u + 1013904223u;
    const double t = static_cast<double>(i) / static_cast<double>(n);
    y[i] = static_cast<float>(std::sin(2 * M_PI * 60 * t) * (1 + 0.3 * std::sin(2 * M_PI * 3 * t)) +
                              0.05 * (static_cast<double>(h >> 8) / 16777216.0 - 0.5));
  }
  return y;
}

ChartModel Chart(std::shared_ptr<const SeriesData> data) {
  ChartModel m;
  m.title = "Redraw";
  m.xAxis.title = "Time (s)";
  m.yAxes[0].axis.title = "Value";
  m.AddSubset("curve", std::move(data));
  // The axes are first fitted to the data and then rounded by ScaleCalculator::Linear, so the
  // ticks resemble a real chart's.
  m.FitAxesToData();
  auto apply = [](Axis& a) {
    const vesk::AxisScale s = vesk::ScaleCalculator::Linear(a.min, a.max, false, false, false);
    a.min = s.min, a.max = s.max, a.gridUnit = s.gridUnit, a.minorTics = s.minorTics;
  };
  apply(m.xAxis);
  apply(m.yAxes[0].axis);
  m.legendPosition = LegendPosition::None;
  return m;
}

struct Fixture {
  std::shared_ptr<const SeriesData> big;
  std::shared_ptr<const SeriesData> small;
  std::vector<float> raw;  // a copy for the one-pass baseline
};

Fixture& Data() {
  // Only the small series is made up front; raw and big are filled in later by the benchmarks, in
  // registration order.
  static Fixture f = [] {
    Fixture x;
    x.small = SeriesData::Uniform(Samples(kSmall), 0, 1.0 / kSmall);
    return x;
  }();
  return f;
}

void Redraw(benchmark::State& state, const std::shared_ptr<const SeriesData>& data) {
  // The model is built once, outside the timed loop, so each iteration measures only the render.
  const ChartModel m = Chart(data);
  QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    ChartRenderer::Render(m, p, QRectF(0, 0, kSize.width(), kSize.height()));
    // The painter is ended inside the loop so that all drawing is finished before the image is
    // taken as used.
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

// Order matters: the big series is built once by the build benchmark and reused by the redraw.
void BM_OnePassMinMax(benchmark::State& state) {
  Fixture& f = Data();
  // The samples are generated once, outside the timed loop, and then kept for BM_PyramidBuild.
  if (f.raw.empty()) f.raw = Samples(kBig);
  for (auto _ : state) {
    const float* p = f.raw.data();
#if defined(__SSE2__)
    __m128 lo = _mm_set1_ps(std::numeric_limits<float>::infinity()), hi = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    // kBig is a multiple of 4, so stepping four floats at a time covers every sample with no tail.
    for (std::size_t i = 0; i + 4 <= kBig; i += 4) {
      const __m128 v = _mm_loadu_ps(p + i);
      lo = _mm_min_ps(v, lo);
      hi = _mm_max_ps(v, hi);
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
#else
    auto mm = std::minmax_element(p, p + kBig);
    benchmark::DoNotOptimize(mm);
#endif
  }
  // With 5 iterations this reports 5 × 10^8 × 4 = 2 × 10^9 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBig * sizeof(float)));
}

void BM_PyramidBuild(benchmark::State& state) {
  Fixture& f = Data();
  for (auto _ : state) {
    state.PauseTiming();
    // The copy and the release of the previous build are left out of the timing, and the reset
    // keeps two 10^8-sample builds from existing at once.
    std::vector<float> copy = f.raw;  // the build takes the vector over
    f.big.reset();
    state.ResumeTiming();
    // The series from the last iteration stays in f.big for BM_Redraw1e8Samples.
    f.big = SeriesData::Uniform(std::move(copy), 0, 1.0 / kBig);
    benchmark::DoNotOptimize(f.big.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBig * sizeof(float)));
}

void BM_Redraw3000PointPolyline(benchmark::State& state) { Redraw(state, Data().small); }

void BM_Redraw1e8Samples(benchmark::State& state) {
  Fixture& f = Data();
  f.raw.clear();
  // clear alone keeps the capacity; shrink_to_fit then hands the 400 MB back before the big
  // redraw.
  f.raw.shrink_to_fit();
  Redraw(state, f.big);
}

// The bare QPainter polyline of 3000 points on an image of the same size, for reference.
void BM_BarePolyline3000(benchmark::State& state) {
  QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
  const SeriesData& d = *Data().small;
  QPolygonF poly;
  for (std::size_t i = 0; i < d.Size(); ++i)
    poly.push_back(QPointF(60 + 1500.0 * i / d.Size(), 450 - 350 * d.Y(i)));
  for (auto _ : state) {
    // Unlike Redraw, each iteration clears the image itself before drawing.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1.0));
    p.drawPolyline(poly);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

}  // namespace

// Benchmarks run in registration order, and the fixture depends on it: the samples are made first,
// then the pyramid, then the redraw.
BENCHMARK(BM_OnePassMinMax)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PyramidBuild)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Redraw3000PointPolyline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw1e8Samples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePolyline3000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The platform must be set before QGuiApplication is constructed, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
