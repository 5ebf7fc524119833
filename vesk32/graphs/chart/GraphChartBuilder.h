#pragma once
// The chart of a graph document: the one translation from the document's resolved plan to the
// chart model, so that the window, the printer, the exports and `vesk plot` draw the same chart.
//
//   chart::ChartModel model = chart::BuildChart(doc);        // or BuildChart(doc.BuildPlan())
//   chart::WritePng(model, "graph.png", QSize(800, 600));
#include <QColor>
#include <cstdint>

#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/chart/ChartModel.h"

namespace vesk::chart {

// A colour stored as 0x00BBGGRR (red in the low byte).
QColor ColorFromRef(std::uint32_t colorRef);

// The plan is taken by value so that its sample vectors move into the chart instead of copying.
ChartModel BuildChart(GraphPlan plan);
ChartModel BuildChart(const GraphDocument& document);

}  // namespace vesk::chart
