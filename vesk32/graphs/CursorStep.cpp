#include "vesk32/graphs/CursorStep.h"

#include <cmath>

namespace vesk {
namespace {

bool Usable(const CursorSamples& s, std::size_t i) {
  return i < s.size && !(s.skip && s.skip(i)) && std::isfinite(s.x(i));
}

std::size_t FirstUsable(const CursorSamples& s) {
  for (std::size_t i = 0; i < s.size; ++i)
    if (Usable(s, i)) return i;
  return kNoSample;
}

std::size_t LastUsable(const CursorSamples& s) {
  for (std::size_t i = s.size; i-- > 0;)
    if (Usable(s, i)) return i;
  return kNoSample;
}

}  // namespace

std::size_t MoveCursor(const CursorSamples& s, std::size_t from, CursorMove move) {
  if (s.size == 0 || !s.x) return kNoSample;
  if (move.to == CursorMove::First) return FirstUsable(s);
  if (move.to == CursorMove::Last) return LastUsable(s);
  if (from >= s.size) return move.steps < 0 ? LastUsable(s) : FirstUsable(s);
  const bool forward = move.steps >= 0;
  unsigned long left =
      forward ? static_cast<unsigned long>(move.steps) : 0UL - static_cast<unsigned long>(move.steps);
  std::size_t reached = Usable(s, from) ? from : kNoSample;
  if (left == 0 && reached != kNoSample) return reached;
  if (left == 0) left = 1;  // no step asked, but the cursor must come to rest on a usable sample
  std::size_t i = from;
  while (left > 0) {
    if (forward ? i + 1 >= s.size : i == 0) break;
    i = forward ? i + 1 : i - 1;
    if (!Usable(s, i)) continue;
    reached = i;
    --left;
  }
  if (reached != kNoSample) return reached;
  // Nothing usable that way: the end the cursor ran into is the other way's first usable sample.
  return forward ? LastUsable(s) : FirstUsable(s);
}

std::size_t NearestSample(const CursorSamples& s, double x) {
  if (s.size == 0 || !s.x || std::isnan(x)) return kNoSample;
  std::size_t best = kNoSample;
  double bestDistance = INFINITY;
  auto consider = [&](std::size_t i) {
    const double d = std::fabs(s.x(i) - x);
    if (best == kNoSample || d < bestDistance) best = i, bestDistance = d;
  };
  if (!s.sorted) {
    for (std::size_t i = 0; i < s.size; ++i)
      if (Usable(s, i)) consider(i);
    return best;
  }
  // First usable sample with X >= x; skipped samples may carry any X, so each probe moves on to
  // the next usable one.
  std::size_t lo = 0, hi = s.size;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    std::size_t probe = mid;
    while (probe < hi && !Usable(s, probe)) ++probe;
    if (probe == hi) {
      hi = mid;
    } else if (s.x(probe) < x) {
      lo = probe + 1;
    } else {
      hi = mid;
    }
  }
  // Below: the first of a run of samples with the same X, as a full pass would find it.
  std::size_t below = kNoSample;
  for (std::size_t i = lo; i-- > 0;) {
    if (!Usable(s, i)) continue;
    if (below != kNoSample && s.x(i) != s.x(below)) break;
    below = i;
  }
  if (below != kNoSample) consider(below);
  for (std::size_t i = lo; i < s.size; ++i)
    if (Usable(s, i)) {
      consider(i);
      break;
    }
  return best;
}

}  // namespace vesk
