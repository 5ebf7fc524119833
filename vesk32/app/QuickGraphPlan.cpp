/*
 * Turns a list of curves into graph requests, each holding indices into that list. PlanQuickGraph
 * splits the curves by the first letter of the second name part, or by layout. PlanGraphAfterLoad
 * puts the curves into buckets by group and kind, then orders the buckets.
 */
#include "vesk32/app/QuickGraphPlan.h"

#include <algorithm>

namespace vesk {

std::vector<GraphRequest> PlanQuickGraph(std::span<const std::string> name2s, int layout, bool byQuantity) {
  std::vector<GraphRequest> graphs;
  if (name2s.empty()) return graphs;
  if (byQuantity) {
    // Example: name2s {"VA","IB","X","VC"} gives {0,3}, then {1}, both layout 0 whatever `layout`
    // is. "X" is dropped, and the letter test is case-sensitive.
    GraphRequest v{{}, 0}, i{{}, 0};
    for (std::size_t k = 0; k < name2s.size(); ++k) {
      if (name2s[k].empty()) continue;
      if (name2s[k][0] == 'V') v.curves.push_back(k);
      if (name2s[k][0] == 'I') i.curves.push_back(k);
    }
    if (!v.curves.empty()) graphs.push_back(std::move(v));
    if (!i.curves.empty()) graphs.push_back(std::move(i));
    return graphs;
  }
  if (layout == kLayoutOnePerCurve) {
    for (std::size_t k = 0; k < name2s.size(); ++k) graphs.push_back({{k}, layout});
    return graphs;
  }
  GraphRequest all{{}, layout};
  for (std::size_t k = 0; k < name2s.size(); ++k) all.curves.push_back(k);
  graphs.push_back(std::move(all));
  return graphs;
}

std::vector<GraphRequest> PlanGraphAfterLoad(std::span<const LoadedCurve> curves) {
  enum Group { kVolts, kAmps, kRest };
  struct Pending {
    Group group;
    std::uint32_t kind;
    GraphRequest graph;
  };
  std::vector<Pending> pending;
  for (std::size_t k = 0; k < curves.size(); ++k) {
    const LoadedCurve& c = curves[k];
    if (!c.drawable) continue;
    Group g = kRest;
    if (c.quantity == LoadedQuantity::Voltage) g = kVolts;
    if (c.quantity == LoadedQuantity::Current) g = kAmps;
    // A known quantity wins over the name, and Other always goes to the rest, even when its name
    // begins with V.
    if (c.quantity == LoadedQuantity::Unknown && !c.name2.empty()) {
      if (c.name2[0] == 'V') g = kVolts;
      if (c.name2[0] == 'I') g = kAmps;
    }
    auto at = std::find_if(pending.begin(), pending.end(),
                           [&](const Pending& p) { return p.group == g && p.kind == c.kind; });
    if (at == pending.end()) at = pending.insert(pending.end(), Pending{g, c.kind, {{}, 0}});
    at->graph.curves.push_back(k);
  }
  // Voltages first, then currents, then the rest; within a group in the order of first appearance.
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Pending& a, const Pending& b) { return a.group < b.group; });
  std::vector<GraphRequest> graphs;
  for (Pending& p : pending) graphs.push_back(std::move(p.graph));
  return graphs;
}

}  // namespace vesk
