#pragma once
// The chart model: what one graph shows (subsets of points, axes, plot areas, texts, colours),
// kept apart from how ChartRenderer paints it. Everything is addressed by role and index.
#include <QColor>
#include <QString>
#include <memory>
#include <span>
#include <vector>

#include "vesk32/graphs/ReadoutFormat.h"
#include "vesk32/graphs/chart/SeriesData.h"

namespace vesk::chart {

// The value of a point a subset does not have; drawn as a gap. Same as the graphs' null value.
inline constexpr double kNull = 3.4028234663852886e38;

enum class ChartKind { XY, Polar, Bar3D };
enum class PlotMethod { Lines, Bars, Points };
enum class AxisKind {
  Linear,
  Log,          // min/max in data units (> 0); grid by decades, minor tics 2..9
  Probability,  // values are normal quantiles; grid and labels at percentages
  Date          // values are days since 1899-12-30; gridUnit in days
};
enum class AxisSide { Left, Right };
enum class LegendPosition { Top = 0, Bottom = 1, Left = 2, Right = 3, None = 4 };
enum class GridStyle { Thick = 0, Thin = 1, Dashed = 2, Dotted = 3 };
enum class Marker { Square, Circle, Triangle, Cross, Diamond, Plus };

inline constexpr int kLineStyleCount = 12;

struct AxisLabel {
  double value = 0;
  QString text;
};

struct Axis {
  AxisKind kind = AxisKind::Linear;
  double min = 0;
  double max = 1;
  double gridUnit = 0;  // 0: chosen by the renderer
  int minorTics = 0;    // minor intervals per grid unit; 0 or 1: none
  QString title;
  QColor color = Qt::black;  // line, tics, numbers and title
  bool majorGrid = true;
  bool minorGrid = false;
  bool numbers = true;
  std::vector<AxisLabel> customLabels;  // replace the numbering (and the major grid) when set
};

struct YAxis {
  Axis axis;
  int area = 0;                    // plot area, counted from the top
  AxisSide side = AxisSide::Left;  // several left axes of one area stand side by side
};

struct Subset {
  QString legend;
  QColor color = Qt::black;
  int lineStyle = 0;  // 0..11: solid, dash, dot, dash-dot, dash-dot-dot, long dash; 6..11 thicker
  PlotMethod method = PlotMethod::Lines;
  Marker marker = Marker::Square;
  double barWidth = 0;  // data units; 0: 0.75 of the smallest X step
  int yAxis = 0;
  std::shared_ptr<const SeriesData> data;
  ReadoutCurve readout;  // units of the crosshair and cursor read-outs
};

struct TriggerLine {
  double x = 0;
  int area = -1;  // -1: every area
  QColor color = QColor(200, 0, 0);
};

// One subtitle line in up to three parts; a line with only a centre text is centred.
struct SubtitleLine {
  QString left;
  QString centre;
  QString right;
};

struct ChartColors {
  QColor desktop = Qt::white;     // around the plot
  QColor background = Qt::white;  // inside the plot areas
  QColor foreground = Qt::black;  // grid and tics
  QColor text = Qt::black;
  QColor xAxis = Qt::black;
  QColor yAxis = Qt::black;
};

// Cells of a 3-D bar chart: rows run into the depth, columns across.
struct Bar3DData {
  int rows = 0;
  int columns = 0;
  std::vector<double> values;  // rows * columns, row after row; null: no bar
  std::vector<QString> rowLabels;
  std::vector<QString> columnLabels;
  QString columnTitle;  // across (front edge)
  QString valueTitle;   // up
  QString rowTitle;     // into the depth
};

class ChartModel {
 public:
  ChartKind kind = ChartKind::XY;
  ChartColors colors;

  QString title;
  std::vector<SubtitleLine> subtitles;
  bool subtitlesAbove = true;
  QString footerLeft;
  QString footerRight;
  LegendPosition legendPosition = LegendPosition::Top;

  Axis xAxis;                   // shared by every plot area; polar: the angle axis is fixed
  std::vector<YAxis> yAxes{1};  // polar: yAxes[0] is the radius
  std::vector<Subset> subsets;
  std::vector<TriggerLine> triggers;

  GridStyle gridStyle = GridStyle::Dotted;
  bool gridInFront = false;

  Bar3DData bars3d;

  // Helpers for the usual set-up.
  int AreaCount() const;
  Subset& AddSubset(const QString& legend, std::shared_ptr<const SeriesData> data, int yAxis = 0);
  // Default colour of subset i: the 16 colours of the contrast palette, in turn.
  static QColor DefaultColor(int i);
  // Axis ranges that show all data of the subsets on each axis (no rounding: see ScaleCalculator).
  void FitAxesToData();
};

}  // namespace vesk::chart
