#pragma once
// The chart model: subsets, points, axes and texts of one graph, drawn by the renderer.
namespace vesk::chart {
class ChartModel {};
}  // namespace vesk::chart
