// Wheel zoom and pan on a graphed 10^8-sample waveform, frame by frame, as the graph window does
// it: the document's zoom or pan, the chart brought up to date, the whole chart drawn into an
// offscreen image of a typical window size. Prints the median and the worst frame of a session of
// notches in, pans and notches out; the target is 50 ms per frame.
// Run: bench_chart_zoom_frames [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/PreferenceSettings.h"
#include "vesk32/graphs/chart/ChartRenderer.h"
#include "vesk32/graphs/chart/GraphChartBuilder.h"
#include "vesk32/stack/WaveStackObject.h"

namespace {

using namespace vesk;

constexpr std::uint32_t kSamples = 100'000'000;
constexpr double kRate = 1e6;  // 100 s at 1 MHz
const QSize kSize(1400, 800);
constexpr double kWheelStep = 0.8;  // one notch, as the graph view zooms

// A 50 Hz sine with a slow swell and deterministic noise: every pixel column has a real min/max.
std::unique_ptr<WaveStackObject> BigWave() {
  auto w = std::make_unique<WaveStackObject>(kSamples, kQtyVoltage);
  std::uint32_t h = 1;
  for (std::uint32_t i = 0; i < kSamples; ++i) {
    h = h * 1664525u + 1013904223u;
    const double t = i / kRate;
    w->x->samples[i] = static_cast<float>(t);
    w->y->samples[i] = static_cast<float>(1000.0 * std::sin(2 * std::numbers::pi * 50 * t) *
                                              (1 + 0.2 * std::sin(2 * std::numbers::pi * 0.05 * t)) +
                                          20.0 * (static_cast<double>(h >> 8) / 16777216.0 - 0.5));
  }
  w->RecomputeMinMax();
  w->ApplyUnitScales();
  w->SetNames("/tmp/big.cfg", "big", "VA", "BUS1", "", "", "WAVE");
  return w;
}

struct Session {
  PreferenceSettings prefs;
  std::unique_ptr<WaveStackObject> wave = BigWave();
  std::unique_ptr<GraphDocument> doc;
  std::shared_ptr<const chart::ChartModel> model;
  GraphDocument::SamplesKey builtFrom;
  QImage image{kSize, QImage::Format_ARGB32_Premultiplied};

  Session() {
    doc = std::make_unique<GraphDocument>(prefs);
    StackObject* curves[] = {wave.get()};
    doc->Init(GraphSelection{}, curves);
    Frame(true);  // graphing it the first time: samples copied and the pyramid built once
  }
  // One frame as the window makes it after a hint: chart updated, then drawn.
  void Frame(bool rebuildAll) {
    model = std::make_shared<chart::ChartModel>(
        rebuildAll ? chart::BuildChart(*doc) : chart::UpdateChart(*doc, model.get(), &builtFrom));
    if (rebuildAll) builtFrom = doc->SamplesState();
    QPainter p(&image);
    chart::ChartRenderer::Render(*model, p, QRectF(0, 0, kSize.width(), kSize.height()));
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
};

Session& TheSession() {
  static Session s;
  return s;
}

// The user's moves: 30 notches in around a point a third of the way along, 10 pans each way by
// a tenth of the width, 30 notches out.
std::vector<std::function<void(GraphDocument&)>> Moves() {
  std::vector<std::function<void(GraphDocument&)>> moves;
  const double at = 0.37 * kSamples / kRate * 1000.0;  // X shows milliseconds
  for (int i = 0; i < 30; ++i)
    moves.push_back([at](GraphDocument& d) { d.ZoomAt(at, kWheelStep, ZoomAxis::X); });
  for (int i = 0; i < 10; ++i) moves.push_back([](GraphDocument& d) { d.Pan(0.1, 0, 0, false); });
  for (int i = 0; i < 10; ++i) moves.push_back([](GraphDocument& d) { d.Pan(-0.1, 0, 0, false); });
  for (int i = 0; i < 30; ++i)
    moves.push_back([at](GraphDocument& d) { d.ZoomAt(at, 1 / kWheelStep, ZoomAxis::X); });
  return moves;
}

// This thread's processor time: a frame's own cost, whatever else the machine is running.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

void RunFrames(benchmark::State& state, bool rebuildAll, std::size_t limit) {
  Session& s = TheSession();
  std::vector<double> ms, cpu;
  std::size_t worstMove = 0;
  double worstSoFar = -1;
  const auto moves = Moves();
  for (auto _ : state) {
    s.doc->Autoscale();
    s.Frame(rebuildAll);
    for (std::size_t i = 0; i < moves.size() && i < limit; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ThreadCpuMs();
      moves[i](*s.doc);
      s.Frame(rebuildAll);
      cpu.push_back(ThreadCpuMs() - c0);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      if (ms.back() > worstSoFar) worstSoFar = ms.back(), worstMove = i;
    }
  }
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  const double median = ms[ms.size() / 2], worst = ms.back();
  state.counters["median_ms"] = median;
  state.counters["worst_ms"] = worst;
  state.counters["cpu_median_ms"] = cpu[cpu.size() / 2];
  state.counters["cpu_worst_ms"] = cpu.back();
  state.counters["frames"] = static_cast<double>(ms.size());
  std::printf(
      "%s: %zu frames, wall median %.1f ms, worst %.1f ms (move %zu); processor median %.1f ms, worst %.1f "
      "ms\n",
      rebuildAll ? "every sample again" : "view path", ms.size(), median, worst, worstMove,
      cpu[cpu.size() / 2], cpu.back());
}

// The window's path: zoom and pan rebuild the axes and draw the shared samples.
void BM_WheelZoomPanFrames(benchmark::State& state) {
  RunFrames(state, false, SIZE_MAX);
}

// For reference: the chart built from every sample at each notch (the copy and pyramid per frame).
void BM_FramesRebuildingSamples(benchmark::State& state) {
  RunFrames(state, true, 5);
}

}  // namespace

BENCHMARK(BM_WheelZoomPanFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FramesRebuildingSamples)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
