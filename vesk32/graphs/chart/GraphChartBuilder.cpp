/*
 * Turns a graph document's resolved plan into the ChartModel that every view draws. Small helpers
 * map the plan's enums, axes and colour words onto chart types, and Build copies titles, colours,
 * axes, subsets, 3-D bars and trigger lines into a fresh model. When Build is given a previous
 * chart, it takes each subset's sample data from the subset at the same index of that chart
 * instead of building new data. UpdateChart compares the document's samples key with the one it
 * last saw to choose between a full build and a rebuild of the axes only.
 */
#include "vesk32/graphs/chart/GraphChartBuilder.h"

#include <utility>

namespace vesk::chart {
namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Linear, and any value outside the listed cases, reaches the fallback return below.
AxisKind KindOf(GraphAxisKind k) {
  switch (k) {
    case GraphAxisKind::Log:
      return AxisKind::Log;
    case GraphAxisKind::Probability:
      return AxisKind::Probability;
    case GraphAxisKind::Date:
      return AxisKind::Date;
    case GraphAxisKind::Linear:
      break;
  }
  return AxisKind::Linear;
}

PlotMethod MethodOf(GraphPlotMethod m) {
  switch (m) {
    case GraphPlotMethod::Bars:
      return PlotMethod::Bars;
    case GraphPlotMethod::Points:
      return PlotMethod::Points;
    case GraphPlotMethod::Lines:
      break;
  }
  return PlotMethod::Lines;
}

Axis AxisOf(const GraphAxisPlan& a) {
  Axis out;
  out.kind = KindOf(a.kind);
  out.min = a.min;
  out.max = a.max;
  out.gridUnit = a.gridUnit;
  out.minorTics = a.minorTics;
  out.title = Q(a.title);
  out.color = ColorFromRef(a.color);
  out.majorGrid = a.majorGrid;
  out.minorGrid = a.minorGrid;
  for (const GraphAxisLabel& l : a.customLabels) out.customLabels.push_back({l.value, Q(l.text)});
  return out;
}

}  // namespace

// The low byte is red, the next is green and the third is blue; the top byte is ignored. For
// example, 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
QColor ColorFromRef(std::uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

namespace {

// The plan is owned, so its sample vectors can be moved or released. When `samplesFrom` is
// non-null, subset i reuses that chart's subset i data pointer, so both charts share one
// SeriesData and its pyramid.
ChartModel Build(GraphPlan plan, const ChartModel* samplesFrom) {
  ChartModel m;
  switch (plan.kind) {
    case GraphChartKind::Polar:
      m.kind = ChartKind::Polar;
      break;
    case GraphChartKind::Bar3D:
      m.kind = ChartKind::Bar3D;
      break;
    case GraphChartKind::XY:
      m.kind = ChartKind::XY;
      break;
  }
  m.colors.desktop = ColorFromRef(plan.desktopColor);
  m.colors.background = ColorFromRef(plan.backgroundColor);
  m.colors.foreground = ColorFromRef(plan.foregroundColor);
  m.colors.text = ColorFromRef(plan.textColor);
  m.colors.xAxis = ColorFromRef(plan.xAxisColor);
  m.colors.yAxis = ColorFromRef(plan.yAxisColor);
  m.title = Q(plan.title);
  for (const GraphSubtitle& s : plan.subtitles) m.subtitles.push_back({Q(s.left), Q(s.centre), Q(s.right)});
  m.subtitlesAbove = plan.subtitlesAbove;
  m.footerLeft = Q(plan.footerLeft);
  m.footerRight = Q(plan.footerRight);
  // A legend position outside the kLegendAbove..kLegendNone range becomes Top, and a grid style
  // outside 0..3 becomes Dotted, so a bad number in the plan never becomes an invalid enum.
  m.legendPosition = (plan.legendPosition >= kLegendAbove && plan.legendPosition <= kLegendNone)
                         ? static_cast<LegendPosition>(plan.legendPosition)
                         : LegendPosition::Top;
  m.gridStyle = (plan.gridStyle >= 0 && plan.gridStyle <= 3) ? static_cast<GridStyle>(plan.gridStyle)
                                                             : GridStyle::Dotted;
  m.gridInFront = plan.gridInFront;

  m.xAxis = AxisOf(plan.xAxis);
  m.yAxes.clear();
  for (const GraphAxisPlan& a : plan.yAxes) {
    YAxis y;
    y.axis = AxisOf(a);
    y.area = a.area;
    y.side = a.right ? AxisSide::Right : AxisSide::Left;
    m.yAxes.push_back(std::move(y));
  }
  // A plan with no Y axes still gets one default axis, so the Y-axis index 0 that subsets fall
  // back to is always valid.
  if (m.yAxes.empty()) m.yAxes.emplace_back();

  const int axisCount = static_cast<int>(m.yAxes.size());
  for (std::size_t i = 0; i < plan.series.size(); ++i) {
    GraphSeriesPlan& s = plan.series[i];
    std::shared_ptr<const SeriesData> data;
    // Reuse goes by position only. Series beyond the previous chart's subset count get new data
    // built from the plan.
    if (samplesFrom && i < samplesFrom->subsets.size())
      data = samplesFrom->subsets[i].data;
    else
      data =
          s.uniform ? SeriesData::Uniform(std::move(s.yUniform), s.x0, s.dx) : SeriesData::Points(s.x, s.y);
    Subset& sub =
        m.AddSubset(Q(s.legend), std::move(data), (s.yAxis >= 0 && s.yAxis < axisCount) ? s.yAxis : 0);
    sub.color = ColorFromRef(s.color);
    sub.lineStyle = s.lineStyle;
    sub.method = MethodOf(s.method);
    sub.barWidth = s.barWidth;
    sub.readout = std::move(s.readout);
    // Points has already copied x and y into the SeriesData, so clearing the plan's vectors frees
    // that memory before the next series is built.
    s.x.clear();
    s.y.clear();
  }
  const GraphBar3DPlan& b = plan.bars3d;
  m.bars3d.rows = b.rows;
  m.bars3d.columns = b.columns;
  m.bars3d.values = b.values;
  for (const std::string& l : b.rowLabels) m.bars3d.rowLabels.push_back(Q(l));
  for (const std::string& l : b.columnLabels) m.bars3d.columnLabels.push_back(Q(l));
  m.bars3d.columnTitle = Q(b.columnTitle);
  m.bars3d.valueTitle = Q(b.valueTitle);
  m.bars3d.rowTitle = Q(b.rowTitle);
  for (const GraphTriggerPlan& t : plan.triggers) {
    TriggerLine line;
    line.x = t.x;
    line.area = t.area;
    m.triggers.push_back(line);
  }
  return m;
}

}  // namespace

ChartModel BuildChart(GraphPlan plan) {
  return Build(std::move(plan), nullptr);
}

ChartModel BuildChart(const GraphDocument& document) {
  return BuildChart(document.BuildPlan());
}

ChartModel RebuildChartAxes(const GraphDocument& document, const ChartModel& previous) {
  return Build(document.BuildPlanWithoutSamples(), &previous);
}

ChartModel UpdateChart(const GraphDocument& document, const ChartModel* previous,
                       GraphDocument::SamplesKey* builtFrom) {
  const GraphDocument::SamplesKey now = document.SamplesState();
  // Only the axes are rebuilt when a previous chart exists and its key still matches. `builtFrom`
  // is read and then overwritten in either case, so it must be non-null.
  const bool reuse = previous && now == *builtFrom;
  *builtFrom = now;
  return reuse ? RebuildChartAxes(document, *previous) : BuildChart(document);
}

}  // namespace vesk::chart
