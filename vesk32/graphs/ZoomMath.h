#pragma once
// Wheel zoom and pan on one axis range, and the bounded Back/Forward history of a graph's
// ranges. Ranges are in axis units as the chart draws them (GraphAxisPlan: dates in days,
// probability axes in quantiles); log axes zoom and pan in decades so that a wheel step looks
// the same everywhere on them.
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

namespace vesk {

struct AxisRange {
  double min = 0, max = 1;
  friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

// [min, max] scaled by `factor` (below 1 zooms in) around `at`, which keeps its place on the
// axis. Nothing when the result cannot be drawn (not finite, empty, log at or below zero).
std::optional<AxisRange> ZoomRange(AxisRange r, double at, double factor, bool log);

// [min, max] shifted by `fraction` of its own width (positive: towards larger values).
std::optional<AxisRange> PanRange(AxisRange r, double fraction, bool log);

// The pan (a fraction for PanRange) that brings `x` back into [min, max] so that it stands
// `margin` of the width inside the edge it had passed; nothing when `x` is already in the range
// or cannot be shown on it. A cursor walked out of the view this way moves the view along in
// steps of about (1 - 2 margin) of a width rather than at every sample.
std::optional<double> FollowPan(AxisRange r, double x, bool log, double margin);

// Back/Forward over states of type T. Record the state before each change; a new change after
// Back drops the forward states; the oldest states go beyond `limit`.
template <typename T>
class BoundedHistory {
 public:
  explicit BoundedHistory(std::size_t limit = 50) : limit_(limit > 0 ? limit : 1) {}

  void Record(T before) {
    back_.push_back(std::move(before));
    while (back_.size() > limit_) back_.pop_front();
    forward_.clear();
  }
  // The state to return to; `current` becomes the first Forward state.
  std::optional<T> Back(T current) {
    if (back_.empty()) return std::nullopt;
    T t = std::move(back_.back());
    back_.pop_back();
    forward_.push_back(std::move(current));
    return t;
  }
  std::optional<T> Forward(T current) {
    if (forward_.empty()) return std::nullopt;
    T t = std::move(forward_.back());
    forward_.pop_back();
    back_.push_back(std::move(current));
    return t;
  }
  bool CanBack() const { return !back_.empty(); }
  bool CanForward() const { return !forward_.empty(); }
  std::size_t BackCount() const { return back_.size(); }
  void Clear() {
    back_.clear();
    forward_.clear();
  }

 private:
  std::size_t limit_;
  std::deque<T> back_;
  std::deque<T> forward_;
};

}  // namespace vesk
