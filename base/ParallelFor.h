#pragma once
// Runs fn(i) for every i in [0, count) on the machine's processors and returns when all are
// done. fn must be safe to run at the same time for different i (each writes only its own
// results). Fewer than two items per processor run on the calling thread alone.
//
//   ParallelFor(curves.size(), [&](std::size_t i) { results[i] = Compute(curves[i]); });
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace vesk {

template <class Fn>
void ParallelFor(std::size_t count, Fn&& fn) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min(processors, count / 2);
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) fn(i);
    return;
  }
  // Items are handed out one at a time, so uneven items still keep every thread busy.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed))
      fn(i);
  };
  std::vector<std::jthread> helpers;
  helpers.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
}  // the helpers join as they go out of scope

}  // namespace vesk
