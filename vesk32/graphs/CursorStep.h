#pragma once
// Moving a measuring cursor from the keyboard along the samples of the curve it reads: one
// sample, ten, or to the ends of the curve. Samples without a value (the null points that break
// a line at a gap) and samples the axis cannot show (X at or below zero on a log axis) are
// passed over, so the cursor always sits on a point that is drawn and read out.
//
//   CursorSamples s{n, [&](std::size_t i) { return x[i]; }, [&](std::size_t i) { return null[i]; }};
//   std::size_t i = MoveCursor(s, cursorIndex, {.steps = 10});          // Shift+Right
//   std::size_t j = MoveCursor(s, cursorIndex, {.to = CursorMove::Last}); // End
#include <cstddef>
#include <functional>

namespace vesk {

// The samples of one curve as the graph draws them, addressed by index.
struct CursorSamples {
  std::size_t size = 0;
  std::function<double(std::size_t)> x;   // axis units
  std::function<bool(std::size_t)> skip;  // no value here, or not drawable on this axis
  // X never decreases over the samples that are not skipped: the nearest sample is found by
  // bisection (a 10^8-sample curve answers at once) instead of by a pass over every sample.
  bool sorted = false;
};

inline constexpr std::size_t kNoSample = static_cast<std::size_t>(-1);

struct CursorMove {
  enum To { Step, First, Last };
  long steps = 0;  // with Step: usable samples forward (negative: back)
  To to = Step;
};

// Samples per Shift+arrow.
inline constexpr long kCursorBigStep = 10;

// Where a cursor on sample `from` goes. A step stops at the first or last usable sample rather
// than leave the curve; from a skipped sample (the data changed under the cursor) the count
// starts at the next usable one in the direction of the step. kNoSample when the curve has no
// usable sample.
std::size_t MoveCursor(const CursorSamples& s, std::size_t from, CursorMove move);

// The usable sample whose X is nearest `x` (of two equally near, the earlier); kNoSample when
// there is none.
std::size_t NearestSample(const CursorSamples& s, double x);

}  // namespace vesk
