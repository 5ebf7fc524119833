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

// The chart after a zoom or pan of a big record: the axes and texts anew, the series' samples (and
// their min/max pyramids) shared with `previous`, which must have been built from the same
// document while its SamplesState() was what it is now. Copying or re-indexing 10^8 samples for
// every wheel notch is what this avoids.
ChartModel RebuildChartAxes(const GraphDocument& document, const ChartModel& previous);

// The chart of the document as it is now, as a view keeps it up to date: `previous` (may be null)
// and `builtFrom` are the view's last chart and the SamplesState it was built from; when that is
// still the state, only the axes are rebuilt. `builtFrom` is updated.
ChartModel UpdateChart(const GraphDocument& document, const ChartModel* previous,
                       GraphDocument::SamplesKey* builtFrom);

}  // namespace vesk::chart
