#pragma once
// Which graphs a quick graph opens (macro "quickgraph" and the clipboard paste).
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace vesk {

struct GraphRequest {
  std::vector<std::size_t> curves;  // indices into the curves given, in their order
  int layout = 0;
};

// Layout 4 graphs each curve alone.
inline constexpr int kLayoutOnePerCurve = 4;

// `name2s` holds the second name part of each curve. Without `byQuantity`: one graph of all the
// curves with `layout`, or one graph per curve for layout 4. With it: the curves whose second
// name part begins with 'V' in one graph and those beginning with 'I' in another, both layout 0;
// other curves are not graphed, and a group without curves opens no graph.
std::vector<GraphRequest> PlanQuickGraph(std::span<const std::string> name2s, int layout, bool byQuantity);

}  // namespace vesk
