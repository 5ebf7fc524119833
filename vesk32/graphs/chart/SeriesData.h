#pragma once
// The points of one chart subset, with a min/max pyramid so that a redraw at any zoom costs a
// few lookups per pixel column instead of a pass over every sample.
#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace vesk::chart {

struct MinMax {
  float lo;
  float hi;
  bool Empty() const { return lo > hi; }
};

class SeriesData {
 public:
  // Evenly spaced samples x0 + i * dx (dx > 0); the vector is taken over, not copied.
  static std::shared_ptr<const SeriesData> Uniform(std::vector<float> y, double x0, double dx);
  // Points with their own X (double, so dates keep their seconds). Null Y (or X) is a gap.
  static std::shared_ptr<const SeriesData> Points(std::span<const double> x, std::span<const double> y);

  std::size_t Size() const { return y_.size(); }
  bool IsUniform() const { return uniform_; }
  // X never decreases (nulls aside): pixel columns map to index ranges and the pyramid applies.
  bool IsMonotonic() const { return monotonic_; }
  double X(std::size_t i) const { return uniform_ ? x0_ + dx_ * static_cast<double>(i) : x_[i]; }
  float Y(std::size_t i) const { return y_[i]; }
  bool IsNull(std::size_t i) const;

  // Range of the data that is not null; empty (min > max) when there is none.
  double XMin() const { return xMin_; }
  double XMax() const { return xMax_; }
  float YMin() const { return all_.lo; }
  float YMax() const { return all_.hi; }

  // First index whose X >= x (monotonic series only).
  std::size_t LowerIndex(double x) const;
  // Smallest and largest Y over [begin, end), from the pyramid: O(levels), not O(end - begin).
  MinMax RangeOf(std::size_t begin, std::size_t end) const;
  // Index of the point whose X is nearest x, skipping nulls; Size() when there is none.
  std::size_t NearestIndex(double x) const;

  // Build the pyramid over a plain sample array; public so benchmarks can time it alone.
  static constexpr std::size_t kFirstBlock = 32;  // samples per entry of level 1
  static constexpr std::size_t kFanOut = 8;       // entries per entry of the next level

 private:
  SeriesData() = default;
  void Finish();
  MinMax RangeAt(std::size_t level, std::size_t begin, std::size_t end) const;

  std::vector<float> y_;
  std::vector<double> x_;
  double x0_ = 0, dx_ = 1;
  bool uniform_ = false;
  bool monotonic_ = true;
  double xMin_ = 0, xMax_ = -1;
  MinMax all_{1, 0};
  // levels_[k] summarises blocks of blockSize_[k] samples; level 0 is the raw data.
  std::vector<std::vector<MinMax>> levels_;
  std::vector<std::size_t> blockSize_;
};

}  // namespace vesk::chart
