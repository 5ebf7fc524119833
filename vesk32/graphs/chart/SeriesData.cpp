/*
 * Holds one subset's samples as float Y values, with null or unusable points stored as FLT_MAX,
 * plus either a start and step for X or an X per point. Both factories fill the arrays and then
 * call Finish. Finish builds a min/max pyramid: level 1 summarises blocks of kFirstBlock samples,
 * and each higher level merges kFanOut entries of the level below. RangeOf and RangeAt answer
 * range queries from whole blocks and descend only at ragged edges. LowerIndex and NearestIndex
 * locate X values for the views.
 */
#include "vesk32/graphs/chart/SeriesData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vesk32/graphs/NullValue.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk::chart {
namespace {

constexpr float kNullF = std::numeric_limits<float>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Min and max of one block of samples, nulls (FLT_MAX) and NaN left out.
inline MinMax BlockMinMax(const float* p, std::size_t n) {
#if defined(__SSE2__)
  // Only full blocks take the SSE path; a shorter tail block uses the scalar loop below. For min,
  // `_mm_min_ps` returns its second operand when v is NaN. For max, null and NaN lanes are swapped
  // for -inf so they can never win.
  if (n == SeriesData::kFirstBlock) {
    __m128 lo = _mm_set1_ps(kInf);
    __m128 hi = _mm_set1_ps(-kInf);
    const __m128 null = _mm_set1_ps(kNullF);
    const __m128 minusInf = _mm_set1_ps(-kInf);
    for (std::size_t j = 0; j < SeriesData::kFirstBlock; j += 4) {
      const __m128 v = _mm_loadu_ps(p + j);
      lo = _mm_min_ps(v, lo);  // a NaN lane keeps lo
      const __m128 keep = _mm_cmplt_ps(v, null);
      const __m128 w = _mm_or_ps(_mm_and_ps(keep, v), _mm_andnot_ps(keep, minusInf));
      hi = _mm_max_ps(w, hi);
    }
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, lo);
    _mm_store_ps(h, hi);
    MinMax r{std::min(std::min(l[0], l[1]), std::min(l[2], l[3])),
             std::max(std::max(h[0], h[1]), std::max(h[2], h[3]))};
    // When every sample is null or NaN, lo stays at FLT_MAX or +inf, and the block is reported as
    // empty (lo > hi).
    if (r.lo >= kNullF) r = {kInf, -kInf};
    return r;
  }
#endif
  MinMax r{kInf, -kInf};
  for (std::size_t j = 0; j < n; ++j) {
    const float v = p[j];
    if (!(v < kNullF)) continue;  // null or NaN
    r.lo = v < r.lo ? v : r.lo;
    r.hi = v > r.hi ? v : r.hi;
  }
  return r;
}

inline void Merge(MinMax& a, const MinMax& b) {
  a.lo = std::min(a.lo, b.lo);
  a.hi = std::max(a.hi, b.hi);
}

}  // namespace

// A sample is null when Y is not below FLT_MAX (null marker or NaN). For point series, a null X
// also makes it null.
bool SeriesData::IsNull(std::size_t i) const {
  return !(y_[i] < kNullF) || (!uniform_ && IsNullValue(x_[i]));
}

std::shared_ptr<const SeriesData> SeriesData::Uniform(std::vector<float> y, double x0, double dx) {
  std::shared_ptr<SeriesData> s(new SeriesData());
  s->y_ = std::move(y);
  s->x0_ = x0;
  // A step that is zero, negative, NaN or infinite becomes 1, so X(i) stays increasing and
  // LowerIndex's division is defined.
  s->dx_ = dx > 0 && std::isfinite(dx) ? dx : 1.0;
  s->uniform_ = true;
  s->monotonic_ = true;
  if (!s->y_.empty()) {
    s->xMin_ = x0;
    s->xMax_ = s->X(s->y_.size() - 1);
  }
  s->Finish();
  return s;
}

std::shared_ptr<const SeriesData> SeriesData::Points(std::span<const double> x, std::span<const double> y) {
  std::shared_ptr<SeriesData> s(new SeriesData());
  // X and Y of different lengths are cut to the shorter one.
  const std::size_t n = std::min(x.size(), y.size());
  s->x_.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
  s->y_.resize(n);
  double last = -std::numeric_limits<double>::infinity();
  s->xMin_ = std::numeric_limits<double>::infinity();
  s->xMax_ = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    const bool xNull = IsNullValue(x[i]) || !std::isfinite(x[i]);
    // A Y whose magnitude is FLT_MAX or more could not be told apart from the null marker once
    // stored as float, so it counts as null.
    const bool yNull = IsNullValue(y[i]) || !std::isfinite(y[i]) || std::fabs(y[i]) >= kNullF;
    s->y_[i] = (xNull || yNull) ? kNullF : static_cast<float>(y[i]);
    if (xNull) {
      s->x_[i] = kNullValue;
      continue;
    }
    // Only non-null X values are checked for order, and points with a null Y still count. X min
    // and max take only points where both values are usable.
    if (x[i] < last) s->monotonic_ = false;
    last = x[i];
    if (!yNull) {
      s->xMin_ = std::min(s->xMin_, x[i]);
      s->xMax_ = std::max(s->xMax_, x[i]);
    }
  }
  // With no usable point, X takes the empty form (min 0 > max -1).
  if (s->xMin_ > s->xMax_) s->xMin_ = 0, s->xMax_ = -1;
  s->Finish();
  return s;
}

// Example: with 1000 samples, level 1 holds 32 entries (the last covers samples 992..999). That is
// more than kFanOut, so level 2 holds 4 entries of 256 samples each, and the loop stops. With no
// samples, level 1 is empty and the overall range becomes {1, 0}.
void SeriesData::Finish() {
  const std::size_t n = y_.size();
  levels_.clear();
  blockSize_.clear();
  levels_.emplace_back();  // level 0: the raw samples themselves
  blockSize_.push_back(1);
  std::size_t block = kFirstBlock;
  {
    std::vector<MinMax> first((n + block - 1) / block);
    const float* p = y_.data();
    for (std::size_t b = 0; b < first.size(); ++b) {
      const std::size_t begin = b * block;
      first[b] = BlockMinMax(p + begin, std::min(block, n - begin));
    }
    levels_.push_back(std::move(first));
    blockSize_.push_back(block);
  }
  while (levels_.back().size() > kFanOut) {
    const std::vector<MinMax>& below = levels_.back();
    std::vector<MinMax> next((below.size() + kFanOut - 1) / kFanOut);
    for (std::size_t b = 0; b < next.size(); ++b) {
      MinMax r{kInf, -kInf};
      const std::size_t end = std::min(below.size(), (b + 1) * kFanOut);
      for (std::size_t j = b * kFanOut; j < end; ++j) Merge(r, below[j]);
      next[b] = r;
    }
    block *= kFanOut;
    levels_.push_back(std::move(next));
    blockSize_.push_back(block);
  }
  all_ = {kInf, -kInf};
  for (const MinMax& m : levels_.back()) Merge(all_, m);
  if (all_.Empty()) all_ = {1, 0};
}

// first = ceil(begin / b) and last = floor(end / b). For example, with b = 32 and the range [10,
// 100), blocks 1 and 2 (samples 32..95) are merged here, and [10, 32) and [96, 100) go one level
// down.
MinMax SeriesData::RangeAt(std::size_t level, std::size_t begin, std::size_t end) const {
  MinMax r{kInf, -kInf};
  if (begin >= end) return r;
  if (level == 0) {
    for (std::size_t i = begin; i < end; ++i) {
      const float v = y_[i];
      if (!(v < kNullF)) continue;
      r.lo = std::min(r.lo, v);
      r.hi = std::max(r.hi, v);
    }
    return r;
  }
  const std::size_t b = blockSize_[level];
  const std::size_t first = (begin + b - 1) / b;
  const std::size_t last = end / b;  // blocks [first, last) lie wholly inside
  // When no whole block fits the range, the whole range goes one level finer.
  if (first >= last) return RangeAt(level - 1, begin, end);
  const std::vector<MinMax>& entries = levels_[level];
  for (std::size_t k = first; k < last && k < entries.size(); ++k) Merge(r, entries[k]);
  Merge(r, RangeAt(level - 1, begin, first * b));
  Merge(r, RangeAt(level - 1, last * b, end));
  return r;
}

MinMax SeriesData::RangeOf(std::size_t begin, std::size_t end) const {
  end = std::min(end, y_.size());
  if (begin >= end) return {kInf, -kInf};
  // Start at the coarsest level whose blocks still fit the range.
  std::size_t level = levels_.size() - 1;
  while (level > 0 && blockSize_[level] > end - begin) --level;
  return RangeAt(level, begin, end);
}

std::size_t SeriesData::LowerIndex(double x) const {
  const std::size_t n = y_.size();
  if (uniform_) {
    // Example: x0 = 0, dx = 0.5, x = 1.2 gives ceil(2.4) = 3. The result is clamped to [0, n], and
    // a NaN x gives 0.
    const double f = std::ceil((x - x0_) / dx_);
    if (!(f > 0)) return 0;
    return f >= static_cast<double>(n) ? n : static_cast<std::size_t>(f);
  }
  // Null X are stored as the largest value and would break the order: search by hand.
  std::size_t lo = 0, hi = n;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    std::size_t probe = mid;
    while (probe < hi && IsNullValue(x_[probe])) ++probe;
    if (probe == hi) {
      hi = mid;
    } else if (x_[probe] < x) {
      lo = probe + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

std::size_t SeriesData::NearestIndex(double x) const {
  const std::size_t n = y_.size();
  std::size_t best = n;
  double bestDistance = std::numeric_limits<double>::infinity();
  auto consider = [&](std::size_t i) {
    if (i >= n || IsNull(i)) return;
    const double d = std::fabs(X(i) - x);
    if (d < bestDistance) bestDistance = d, best = i;
  };
  // Unordered X cannot be searched, so every point is checked.
  if (!monotonic_) {
    for (std::size_t i = 0; i < n; ++i) consider(i);
    return best;
  }
  const std::size_t at = LowerIndex(x);
  // Walk out both ways past nulls; stop once a side can no longer be nearer.
  for (std::size_t i = at; i < n; ++i) {
    if (IsNull(i)) continue;
    consider(i);
    break;
  }
  for (std::size_t i = at; i-- > 0;) {
    if (IsNull(i)) continue;
    consider(i);
    break;
  }
  return best;
}

}  // namespace vesk::chart
