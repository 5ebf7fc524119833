#include "vesk32/app/QuickGraphPlan.h"

namespace vesk {

std::vector<GraphRequest> PlanQuickGraph(std::span<const std::string> name2s, int layout, bool byQuantity) {
  std::vector<GraphRequest> graphs;
  if (name2s.empty()) return graphs;
  if (byQuantity) {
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

}  // namespace vesk
