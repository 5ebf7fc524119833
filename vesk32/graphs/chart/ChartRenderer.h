#pragma once
// Paints a ChartModel with QPainter on any paint device (window, QImage, SVG, PDF, printer) and
// answers the questions views ask about the drawing: where a value is, what lies under the mouse.
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <vector>

#include "vesk32/graphs/chart/ChartModel.h"

namespace vesk::chart {

// Data <-> position along one direction of the layout.
struct AxisMap {
  AxisKind kind = AxisKind::Linear;
  double min = 0, max = 1;   // data
  double from = 0, to = 1;   // layout position of min and of max
  double ToPosition(double value) const;
  double ToValue(double position) const;
};

// Where everything went, in layout units: painter units divided by `scale` and measured from
// `origin`. A screen view paints with scale 1 at origin 0, so layout units are its pixels.
struct ChartLayout {
  QPointF origin;
  double scale = 1;
  QRectF bounds;
  std::vector<QRectF> areas;  // plot rectangle of each area, top to bottom
  AxisMap x;
  std::vector<AxisMap> y;     // per Y axis
  std::vector<double> yAxisOffset;  // how far left (or right) of its plot edge each axis stands
  QPointF polarCentre;        // polar charts
  double polarRadius = 0;

  QPointF ToLayout(QPointF painterPoint) const { return (painterPoint - origin) / scale; }
  QPointF ToPainter(QPointF layoutPoint) const { return origin + layoutPoint * scale; }
  int AreaAt(QPointF layoutPoint) const;  // -1 outside every plot area
  // A data point of Y axis `yAxis` in layout units (polar: x is the angle in degrees).
  QPointF ToLayout(int yAxis, double xValue, double yValue) const;
  double XValueAt(double layoutX) const { return x.ToValue(layoutX); }
  double YValueAt(int yAxis, double layoutY) const;
};

struct NearestPoint {
  int subset = -1;
  std::size_t index = 0;
  double x = 0;
  double y = 0;
  QPointF position;  // layout units
};

struct ZoomRanges {
  double xMin = 0, xMax = 0;
  struct Y {
    int axis;
    double min, max;
  };
  std::vector<Y> y;  // the axes of the area under the rectangle
  int area = -1;
};

class ChartRenderer {
 public:
  // Draws the whole chart into `target` (painter coordinates). Line widths and fonts follow the
  // device resolution (96 dpi is one layout unit per device pixel), so print and screen match.
  static ChartLayout Render(const ChartModel& model, QPainter& painter, const QRectF& target);
  // The same layout without drawing, for hit tests.
  static ChartLayout Layout(const ChartModel& model, const QRectF& target, double dpi = 96);

  // For a crosshair read-out: per subset the point nearest the X under `layoutPoint` (X-Y charts;
  // polar and unordered X: nearest by distance). Subsets without points are left out.
  static std::vector<NearestPoint> Nearest(const ChartModel& model, const ChartLayout& layout,
                                           QPointF layoutPoint);
  // Data ranges of a mouse-dragged rectangle (layout units): X and every Y axis of the area under it.
  static ZoomRanges ZoomRect(const ChartModel& model, const ChartLayout& layout, const QRectF& rect);
  // The title as it is drawn across `width` layout units: a title too wide for the chart gets a
  // smaller font (down to 9 px) and what still does not fit is elided at its end. `font` (when
  // given) receives the font used.
  static QString TitleAsDrawn(const QString& title, double width, QFont* font = nullptr);
};

}  // namespace vesk::chart
