// Reading and writing a large PQDIF file, side by side with zlib alone on the same bodies.
//
//   bench_pqdif_io --benchmark_counters_tabular=true
//
// Targets: ReadFile <= 1.3 x ZlibInflate (every body of the file), WriteFile <= 1.1 x
// ZlibDeflate9 (the same uncompressed bodies, one zlib stream each at level 9).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pqdif/Logical.h"
#include "pqdif/PersistController.h"
#include "pqdif/Writer.h"

using namespace pqdif;

namespace {

constexpr int kObservations = 52;
constexpr int kSeries = 4;
constexpr size_t kPoints = 262144;  // 1 MB of REAL4 per series; 52 x 4 MB = 208 MB of bodies

// bodies and types are parallel and include the container at index 0. flat and compressed hold one
// entry per record after the container, so flat[i] belongs to bodies[i + 1].
struct Data {
  std::vector<CPQDIF_E_Collection> bodies;  // container, data source, observations
  std::vector<Guid> types;
  std::vector<std::vector<uint8_t>> flat;        // uncompressed bodies (records after the container)
  std::vector<std::vector<uint8_t>> compressed;  // the stored bodies of the written file
  std::string path = "/tmp/vesk_bench_pqdif_io.pqd";
  // The sum of all flat sizes. Every benchmark reports throughput over this same byte count, so
  // their MB/s figures compare directly.
  size_t uncompressedBytes = 0;
};

// Built once, on the first call, before that benchmark's timed loop starts. The file at d->path is
// written here and then only read.
Data& Get() {
  static Data* d = [] {
    auto* d = new Data;
    d->bodies.push_back(MakeContainerBody("bench.pqd", TimestampPQDIF::FromUnixSeconds(1709294400)));
    d->types.push_back(tagContainer);
    CPQDIF_E_Collection ds(tagRecDataSource);
    ds.AddText(tagNameDS, "bench");
    auto& cd = ds.AddCollection(tagChannelDefns).AddCollection(tagOneChannelDefn);
    cd.AddUInt4(tagPhaseID, ID_PHASE_AN);
    auto& sds = cd.AddCollection(tagSeriesDefns);
    sds.AddCollection(tagOneSeriesDefn).AddUInt4(tagStorageMethodID, ID_SERIES_METHOD_INCREMENT);
    // Series 0 is stored by increment. These four series then use storage method 1 and carry the
    // sample vectors.
    for (int s = 1; s <= kSeries; ++s) sds.AddCollection(tagOneSeriesDefn).AddUInt4(tagStorageMethodID, 1);
    d->bodies.push_back(std::move(ds));
    d->types.push_back(tagRecDataSource);
    // Recorder-like samples: a 60 Hz wave with harmonics and noise at 16-bit resolution.
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.f, 0.3f);
    std::vector<float> samples(kPoints);
    for (int o = 0; o < kObservations; ++o) {
      CPQDIF_E_Collection obs(tagRecObservation);
      obs.AddText(tagObservationName, "event " + std::to_string(o));
      auto& sers = obs.AddCollection(tagChannelInstances)
                       .AddCollection(tagOneChannelInst)
                       .AddCollection(tagSeriesInstances);
      // The third value, 1/15360, equals the time step used to compute the samples below.
      const double inc[3] = {1, double(kPoints), 1.0 / 15360};
      sers.AddCollection(tagOneSeriesInstance).AddReal8Vector(tagSeriesValues, inc);
      for (int s = 0; s < kSeries; ++s) {
        for (size_t k = 0; k < kPoints; ++k) {
          double t = double(k) / 15360.0;
          double v = 100 * std::sin(2 * M_PI * 60 * t + s) + 5 * std::sin(2 * M_PI * 300 * t) + noise(rng);
          // Values are rounded to steps of 1/64. For example, 100.3 × 64 = 6419.2, which rounds to
          // 6419, and 6419 / 64 = 100.296875.
          samples[k] = float(std::round(v * 64) / 64);
        }
        sers.AddCollection(tagOneSeriesInstance).AddReal4Vector(tagSeriesValues, samples);
      }
      d->bodies.push_back(std::move(obs));
      d->types.push_back(tagRecObservation);
    }
    // Starting at 1 leaves the container out, matching the records that the zlib baselines work
    // on.
    for (size_t i = 1; i < d->bodies.size(); ++i) {
      d->flat.push_back(BlockList::Encode(d->bodies[i]).Flatten());
      d->uncompressedBytes += d->flat.back().size();
    }
    PqdifWriter w;
    w.OpenFile(d->path);
    for (size_t i = 0; i < d->bodies.size(); ++i)
      w.WriteRecord(d->types[i], d->bodies[i], i + 1 == d->bodies.size());
    w.Close();
    CPQDIF_PC_FlatFile f;
    f.SetFileName(d->path);
    f.Open();
    FILE* fp = std::fopen(d->path.c_str(), "rb");
    // Record 0 (the container) is skipped, so compressed[i] lines up with flat[i].
    for (int i = 1; i < f.GetRecordCount(); ++i) {
      auto* r = f.GetRecord(i);
      std::vector<uint8_t> b(r->GetHeader().bodySize);
      // The stored body is read from 64 bytes past the record's offset, for bodySize bytes.
      fseeko(fp, off_t(r->GetOffset() + 64), SEEK_SET);
      // Aborting on a short read prevents the baselines from timing zlib on truncated data.
      if (std::fread(b.data(), 1, b.size(), fp) != b.size()) std::abort();
      d->compressed.push_back(std::move(b));
    }
    std::fclose(fp);
    return d;
  }();
  return *d;
}

void ZlibInflate(benchmark::State& state) {
  Data& d = Get();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    for (size_t i = 0; i < d.compressed.size(); ++i) {
      // The buffer is sized exactly to the known uncompressed size. If a body inflated larger,
      // uncompress would not return Z_OK and the run would abort.
      out.resize(d.flat[i].size());
      uLongf n = uLongf(out.size());
      if (uncompress(out.data(), &n, d.compressed[i].data(), uLong(d.compressed[i].size())) != Z_OK)
        std::abort();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.uncompressedBytes));
}

void ReadFile(benchmark::State& state) {
  Data& d = Get();
  size_t values = 0;
  for (auto _ : state) {
    // The file is opened inside the loop, so parsing its record index is part of each timed pass.
    CPQDIF_PC_FlatFile f;
    f.SetFileName(d.path);
    if (!f.Open()) std::abort();
    // Unlike ZlibInflate, this also reads the container record, which is index 0.
    for (int i = 0; i < f.GetRecordCount(); ++i)
      if (!f.GetRecordWithBody(i)) std::abort();
    values = size_t(f.GetRecordCount());
    benchmark::DoNotOptimize(values);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.uncompressedBytes));
}

// Reading and resolving every series to real numbers, for reference (not a target).
void ReadAndResolve(benchmark::State& state) {
  Data& d = Get();
  for (auto _ : state) {
    CPQDIF_PC_FlatFile f;
    f.SetFileName(d.path);
    f.Open();
    std::vector<double> v;
    for (auto& obs : MakeObservationViews(f))
      for (int s = 0; s <= kSeries; ++s) {
        obs->GetSeriesValues(0, s, v);
        benchmark::DoNotOptimize(v.data());
      }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.uncompressedBytes));
}

void ZlibDeflate9(benchmark::State& state) {
  Data& d = Get();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    for (auto& body : d.flat) {
      // compressBound gives the worst-case size, so compress2 never fails for lack of output
      // space.
      out.resize(compressBound(uLong(body.size())));
      uLongf n = uLongf(out.size());
      if (compress2(out.data(), &n, body.data(), uLong(body.size()), 9) != Z_OK) std::abort();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.uncompressedBytes));
}

void WriteFile(benchmark::State& state) {
  Data& d = Get();
  // A separate ".out" path leaves the file from Get() intact for the read benchmarks.
  const std::string path = d.path + ".out";
  for (auto _ : state) {
    PqdifWriter w;
    if (!w.OpenFile(path)) std::abort();
    for (size_t i = 0; i < d.bodies.size(); ++i)
      w.WriteRecord(d.types[i], d.bodies[i], i + 1 == d.bodies.size());
    if (!w.Close()) std::abort();
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.uncompressedBytes));
}

}  // namespace

// Reads repeat for at least 2 s. The two write-side benchmarks run once per repetition, because
// each pass compresses all 208 MB at level 9.
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ReadAndResolve)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ZlibDeflate9)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(WriteFile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

BENCHMARK_MAIN();
