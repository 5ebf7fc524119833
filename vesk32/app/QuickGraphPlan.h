#pragma once
// Which graphs a quick graph opens (macro "quickgraph" and the clipboard paste).
#include <cstddef>
#include <cstdint>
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

// What the graphs after a load need to know of each loaded curve.
enum class LoadedQuantity { Voltage, Current, Unknown, Other };
struct LoadedCurve {
  LoadedQuantity quantity = LoadedQuantity::Unknown;  // Unknown: the name decides, as for a paste
  std::string name2;
  std::uint32_t kind = 0;  // curves of different kinds (waveform, spectrum, ...) never share a graph
  bool drawable = true;
};

// The graphs that open right after a load: the voltages in one graph and the currents in another
// (by the quantity of their values, else by the first letter of the second name part as the
// quick graph of a paste splits them), then the remaining curves, each kind in a graph of its
// own. Layout 0; indices into `curves`; curves that cannot be drawn are left out.
std::vector<GraphRequest> PlanGraphAfterLoad(std::span<const LoadedCurve> curves);

}  // namespace vesk
