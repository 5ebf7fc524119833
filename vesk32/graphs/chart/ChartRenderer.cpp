/*
 * Lays out and paints a chart model with QPainter, and returns the geometry that later point
 * lookups and zooms use. Render and Layout both pass a bounds rectangle in 96-dpi units to
 * BuildFrame, which takes space from the edges for the title, footer, legend and subtitles and
 * then splits what is left into plot areas, computing the major ticks along the way. The resulting
 * Frame feeds one of three drawers (XY, polar or 3D bars), and the titles and legend are drawn
 * last. The ChartLayout inside the Frame holds AxisMaps that turn values into positions and back;
 * Nearest, ZoomRect and AreaAt work in these same unscaled layout coordinates.
 */
#include "vesk32/graphs/chart/ChartRenderer.h"

#include <QDateTime>
#include <QTimeZone>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/DateTimeText.h"
#include "vesk32/graphs/ProbabilityScale.h"
#include "vesk32/graphs/ScaleCalculator.h"

namespace vesk::chart {
namespace {

// Blank space kept inside the bounds on every side, in 96-dpi layout units like every other length
// here.
constexpr double kMargin = 8;
// Length of a major tick mark. The same constant, together with the extra 3 units, sets where axis
// labels start in both the layout and the drawing code.
constexpr double kTick = 5;
constexpr double kMinorTick = 3;
// Vertical gap between plot areas that are stacked in one XY chart.
constexpr double kAreaGap = 14;
constexpr double kFar = 1e6;  // positions are clamped here: QPainter dislikes huge coordinates
// Subtitles past this count are neither laid out nor drawn.
constexpr int kMaxSubtitles = 10;

// The negated comparison makes a value count as null when its magnitude reaches kNull, and also
// when it is NaN, because every comparison with NaN is false.
bool IsNull(double v) { return !(std::fabs(v) < kNull); }

// The pixel size is rounded and kept at 1 or more, so a tiny or negative size still gives a valid
// font.
QFont BaseFont(double px, bool bold = false) {
  QFont f(QStringLiteral("Sans Serif"));
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
  f.setBold(bold);
  return f;
}

// The default font set. Only the title font is changed later, by FitTitleFont.
struct Fonts {
  QFont normal = BaseFont(12);
  QFont title = BaseFont(16, true);
  QFont small = BaseFont(10);
};

struct Tick {
  double value;
  QString label;
};

double Clamp(double p) { return std::clamp(p, -kFar, kFar); }

// A value smaller than a billionth of the grid step prints as 0, so rounding residue such as 3 *
// 0.1 - 0.3 shows as "0" rather than in scientific notation.
QString FormatNumber(double v, double grid) {
  if (std::fabs(v) < std::fabs(grid) * 1e-9) v = 0;
  return QString::number(v, 'g', 10);
}

// Keeps the axis's own grid unit unless it would give more than 200 intervals. For example, 1000
// days with a unit of 1 falls through to ScaleCalculator::Date, which works in seconds; the shift
// by 25569 days makes that day value Unix second zero.
double DateGridDays(const Axis& a) {
  if (a.gridUnit > 0 && (a.max - a.min) / a.gridUnit <= 200) return a.gridUnit;
  const AxisScale s = ScaleCalculator::Date((a.min - 25569) * 86400, (a.max - 25569) * 86400);
  return s.gridUnit / 86400.0;
}

// Same rule as DateGridDays, with the step chosen by the linear scale calculator when the axis's
// own unit is missing or too fine.
double LinearGrid(const Axis& a) {
  if (a.gridUnit > 0 && (a.max - a.min) / a.gridUnit <= 200) return a.gridUnit;
  return ScaleCalculator::Linear(a.min, a.max, false, false, false).gridUnit;
}

// The date of a tick in the program's date style (MM/dd/yy in the classic one).
QString TickDate(const QDateTime& t) {
  // The MM/dd/yy text is also the result when the civil conversion fails, and it is handed to
  // DisplayDate together with the civil date.
  const QString classic = t.toString(QStringLiteral("MM/dd/yy"));
  CivilDateTime c;
  if (!CivilFromUnixSeconds(double(t.toMSecsSinceEpoch()) / 1000.0, c)) return classic;
  return QString::fromStdString(DisplayDate(c, classic.toStdString()));
}

// A grid of a day or more gives the date only. Below one minute (1/1440 day) the time has seconds.
// With a 6-hour grid (0.25) the label is "hh:mm", with the date on a second line when withDate is
// set.
QString DateLabel(double days, double gridDays, bool withDate) {
  const auto ms = static_cast<qint64>(std::llround((days - 25569.0) * 86400000.0));
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
  if (gridDays >= 1.0 - 1e-9) return TickDate(t);
  const QString time = t.toString(gridDays < 1.0 / 1440 - 1e-12 ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm"));
  return withDate ? time + QLatin1Char('\n') + TickDate(t) : time;
}

// Custom labels replace generated ticks for every axis kind, and only those inside the range are
// kept. Because lo and hi are sorted first, a reversed axis (min > max) gives the same ticks.
std::vector<Tick> MajorTicks(const Axis& a) {
  std::vector<Tick> out;
  const double lo = std::min(a.min, a.max), hi = std::max(a.min, a.max);
  if (!a.customLabels.empty()) {
    for (const AxisLabel& l : a.customLabels) {
      if (l.value >= lo && l.value <= hi) out.push_back({l.value, l.text});
    }
    return out;
  }
  switch (a.kind) {
    case AxisKind::Probability:
      for (const ProbabilityLabel& l : ProbabilityGridLabels(lo, hi))
        out.push_back({l.z, QString::fromStdString(l.text)});
      return out;
    case AxisKind::Log: {
      // A log axis whose lower end is not positive (or is NaN) gets no ticks.
      if (!(lo > 0)) return out;
      // The 1e-9 tolerances keep exact powers of ten at the ends. For example, lo = 1e-3 and hi =
      // 1e20 give d0 = -3 and d1 = 20, so every = 23 / 12 + 1 = 2 and only every other decade is
      // labelled.
      const int d0 = static_cast<int>(std::ceil(std::log10(lo) - 1e-9));
      const int d1 = static_cast<int>(std::floor(std::log10(hi) + 1e-9));
      const int every = std::max(1, (d1 - d0) / 12 + 1);
      for (int d = d0; d <= d1; d += every) {
        const double v = std::pow(10.0, d);
        out.push_back({v, QString::number(v, 'g', 6)});
      }
      return out;
    }
    case AxisKind::Date: {
      const double g = DateGridDays(a);
      QString lastDate;
      // Each tick is k * g for a whole k, not a running sum, so error cannot build up. The
      // tolerance keeps a tick that falls exactly on hi.
      for (double k = std::ceil(lo / g - 1e-9); k * g <= hi + g * 1e-9; k += 1) {
        const double v = k * g;
        // The UTC date of each tick is compared with the one before it, so a time label also
        // carries the date only when the day changes.
        const auto ms = static_cast<qint64>(std::llround((v - 25569.0) * 86400000.0));
        const QString date = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("MM/dd/yy"));
        out.push_back({v, DateLabel(v, g, date != lastDate)});
        lastDate = date;
      }
      return out;
    }
    case AxisKind::Linear: {
      const double g = LinearGrid(a);
      for (double k = std::ceil(lo / g - 1e-9); k * g <= hi + g * 1e-9; k += 1)
        out.push_back({k * g, FormatNumber(k * g, g)});
      return out;
    }
  }
  return out;
}

// Minor ticks are values only, with no labels. Axes with custom labels and probability axes get
// none.
std::vector<double> MinorTicks(const Axis& a) {
  std::vector<double> out;
  const double lo = std::min(a.min, a.max), hi = std::max(a.min, a.max);
  if (!a.customLabels.empty() || a.kind == AxisKind::Probability) return out;
  // A log axis gets the multiples 2 to 9 of each decade strictly inside the range, and none at all
  // when the range covers more than 12 decades.
  if (a.kind == AxisKind::Log) {
    if (!(lo > 0)) return out;
    const int d0 = static_cast<int>(std::floor(std::log10(lo)));
    const int d1 = static_cast<int>(std::ceil(std::log10(hi)));
    if (d1 - d0 > 12) return out;
    for (int d = d0; d <= d1; ++d) {
      for (int m = 2; m <= 9; ++m) {
        const double v = m * std::pow(10.0, d);
        if (v > lo && v < hi) out.push_back(v);
      }
    }
    return out;
  }
  // For linear and date axes, minorTics is the number of parts each grid step is split into, so a
  // value of 0 or 1 means no minor ticks.
  if (a.minorTics <= 1) return out;
  const double g = a.kind == AxisKind::Date ? DateGridDays(a) : LinearGrid(a);
  const double step = g / a.minorTics;
  // More than 2000 minor steps in the range gives no minor ticks at all, rather than a flood of
  // lines.
  if ((hi - lo) / step > 2000) return out;
  for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; k += 1) {
    // Every minorTics-th step falls on a major tick, so it is skipped. k is a whole number stored
    // as a double, which is why it is rounded before the modulo.
    const long long ik = std::llround(k);
    if (ik % a.minorTics == 0) continue;
    out.push_back(k * step);
  }
  return out;
}

// The double modulo keeps negative styles in range, so -1 becomes kLineStyleCount - 1. Styles from
// 6 upward reuse the six dash patterns at double width.
QPen CurvePen(const Subset& s) {
  QPen pen(s.color);
  const int style = ((s.lineStyle % kLineStyleCount) + kLineStyleCount) % kLineStyleCount;
  pen.setWidthF(style >= 6 ? 2.0 : 1.0);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::RoundJoin);
  switch (style % 6) {
    case 0:
      pen.setStyle(Qt::SolidLine);
      break;
    case 1:
      pen.setStyle(Qt::DashLine);
      break;
    case 2:
      pen.setStyle(Qt::DotLine);
      break;
    case 3:
      pen.setStyle(Qt::DashDotLine);
      break;
    case 4:
      pen.setStyle(Qt::DashDotDotLine);
      break;
    default:
      pen.setDashPattern({12, 4});
      break;
  }
  return pen;
}

// The grid uses the foreground colour, more transparent for minor lines (alpha 70) than for major
// ones (150). Dashed and Dotted use the same width for both.
QPen GridPen(const ChartModel& m, bool major) {
  QColor c = m.colors.foreground;
  c.setAlpha(major ? 150 : 70);
  QPen pen(c);
  switch (m.gridStyle) {
    case GridStyle::Thick:
      pen.setWidthF(major ? 1.5 : 1.0);
      break;
    case GridStyle::Thin:
      pen.setWidthF(major ? 0.6 : 0.4);
      break;
    case GridStyle::Dashed:
      pen.setWidthF(0.7);
      pen.setStyle(Qt::DashLine);
      break;
    case GridStyle::Dotted:
      pen.setWidthF(0.8);
      pen.setStyle(Qt::DotLine);
      break;
  }
  return pen;
}

// r is half the marker's extent. The outline uses the current pen and the fill uses the current
// brush; Cross and Plus are lines only.
void DrawMarker(QPainter& p, Marker marker, QPointF c, double r) {
  switch (marker) {
    case Marker::Square:
      p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
      break;
    case Marker::Circle:
      p.drawEllipse(c, r, r);
      break;
    case Marker::Triangle:
      p.drawPolygon(QPolygonF({QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y() + r), QPointF(c.x() - r, c.y() + r)}));
      break;
    case Marker::Cross:
      p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
      p.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
      break;
    case Marker::Diamond:
      p.drawPolygon(QPolygonF({QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y()), QPointF(c.x(), c.y() + r), QPointF(c.x() - r, c.y())}));
      break;
    case Marker::Plus:
      p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
      p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
      break;
  }
}

// Counts lines by newlines, so an empty string counts as one line.
int LineCount(const QString& s) { return static_cast<int>(s.count(QLatin1Char('\n'))) + 1; }

// A title wider than the chart gets a smaller font (down to a readable 9 px) rather than losing
// both of its ends to the clip; what still does not fit is elided at its end.
void FitTitleFont(QFont& font, const QString& title, double width) {
  double widest = 0;
  {
    const QFontMetricsF fm(font);
    for (const QString& line : title.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
  }
  if (widest <= width || widest <= 0) return;
  // First guess at the new size, by proportion. A 16 px title 600 units wide in 450 units gives
  // floor(16 * 0.75) = 12, and never less than 9.
  int px = std::max(9, static_cast<int>(std::floor(font.pixelSize() * width / widest)));
  // A font already at or below the 9 px floor is left as it is.
  if (px >= font.pixelSize()) return;
  font.setPixelSize(px);
  // Glyph widths do not scale exactly with the size: step down while a line is still too wide.
  auto tooWide = [&] {
    const QFontMetricsF fm(font);
    for (const QString& line : title.split(QLatin1Char('\n')))
      if (fm.horizontalAdvance(line) > width) return true;
    return false;
  };
  while (px > 9 && tooWide()) font.setPixelSize(--px);
}

// Each line is elided on its own, so a multi-line text keeps its line breaks.
QString ElideLines(const QString& text, const QFont& font, double width) {
  const QFontMetricsF fm(font);
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (fm.horizontalAdvance(line) > width) line = fm.elidedText(line, Qt::ElideRight, width);
  return lines.join(QLatin1Char('\n'));
}

// ---- layout ------------------------------------------------------------------------------------

struct LegendItem {
  // Index into ChartModel::subsets.
  int subset;
  QRectF box;
};

// Everything BuildFrame computes: the public ChartLayout plus the rectangles, fonts and ticks that
// only the drawing functions need.
struct Frame {
  ChartLayout layout;
  Fonts fonts;
  QRectF titleRect;
  std::vector<QRectF> subtitleRects;
  QRectF footerRect;
  std::vector<LegendItem> legend;
  QRectF xTitleRect;
  double xLabelTop = 0;
  // Major ticks per y axis, indexed like ChartModel::yAxes.
  std::vector<std::vector<Tick>> yTicks;
  std::vector<Tick> xTicks;
};

// Width of one side axis: tick, a 3-unit gap, the widest label line, 4 units, and one line height
// for a rotated title. DrawYAxis places its labels and title with the same offsets, so the two
// must change together.
double AxisBandWidth(const Axis& a, const std::vector<Tick>& ticks, const QFontMetricsF& fm) {
  double w = 0;
  if (a.numbers) {
    for (const Tick& t : ticks) {
      for (const QString& line : t.label.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    }
  }
  return kTick + 3 + w + 4 + (a.title.isEmpty() ? 0 : fm.height() + 4);
}

// Takes space from the edges in a fixed order: title, footer, legend, subtitles, then the plot
// areas. Each step only sees what the earlier steps left, so changing the order moves items
// relative to each other.
Frame BuildFrame(const ChartModel& m, const QRectF& bounds) {
  Frame f;
  ChartLayout& L = f.layout;
  L.bounds = bounds;
  double top = bounds.top() + kMargin, bottom = bounds.bottom() - kMargin;
  double left = bounds.left() + kMargin, right = bounds.right() - kMargin;
  // The title font is fitted before the metrics are taken, so ftm and the title height reflect the
  // shrunken size. TitleAsDrawn repeats this same fitting.
  FitTitleFont(f.fonts.title, m.title, right - left);
  const QFontMetricsF fm(f.fonts.normal), ftm(f.fonts.title), fsm(f.fonts.small);

  if (!m.title.isEmpty()) {
    const double h = ftm.height() * LineCount(m.title);
    f.titleRect = QRectF(left, top, right - left, h);
    top += h + 4;
  }
  if (!m.footerLeft.isEmpty() || !m.footerRight.isEmpty()) {
    f.footerRect = QRectF(left, bottom - fsm.height(), right - left, fsm.height());
    bottom -= fsm.height() + 2;
  }
  // Legend: entries flow in rows above or below, or stand in a column at a side.
  const bool legend = m.legendPosition != LegendPosition::None && !m.subsets.empty();
  if (legend) {
    const double lineH = fm.height() + 2;
    // 26 units hold the sample line or swatch (DrawLegend starts the text 26 units in), plus the
    // text width and 14 units of padding.
    auto entryWidth = [&](const Subset& s) { return 26 + fm.horizontalAdvance(s.legend) + 14; };
    if (m.legendPosition == LegendPosition::Top || m.legendPosition == LegendPosition::Bottom) {
      std::vector<std::vector<int>> rows(1);
      double x = 0;
      for (int i = 0; i < static_cast<int>(m.subsets.size()); ++i) {
        const double w = entryWidth(m.subsets[static_cast<std::size_t>(i)]);
        // A new row starts only when the current one already has an entry, so an entry wider than
        // the space still gets a row of its own.
        if (x > 0 && x + w > right - left) rows.emplace_back(), x = 0;
        rows.back().push_back(i);
        x += w;
      }
      const double h = lineH * static_cast<double>(rows.size());
      double y = m.legendPosition == LegendPosition::Top ? top : bottom - h;
      for (const auto& row : rows) {
        double total = 0;
        for (int i : row) total += entryWidth(m.subsets[static_cast<std::size_t>(i)]);
        // Each row is centred in the available width.
        double xx = left + (right - left - total) / 2;
        for (int i : row) {
          const double w = entryWidth(m.subsets[static_cast<std::size_t>(i)]);
          f.legend.push_back({i, QRectF(xx, y, w, lineH)});
          xx += w;
        }
        y += lineH;
      }
      if (m.legendPosition == LegendPosition::Top) {
        top += h + 4;
      } else {
        bottom -= h + 4;
      }
    } else {
      double w = 0;
      for (const Subset& s : m.subsets) w = std::max(w, entryWidth(s));
      // A side legend is at most a third of the width; DrawLegend elides text that does not fit.
      w = std::min(w, (right - left) / 3);
      double y = top;
      const double x = m.legendPosition == LegendPosition::Left ? left : right - w;
      for (int i = 0; i < static_cast<int>(m.subsets.size()); ++i) {
        f.legend.push_back({i, QRectF(x, y, w, lineH)});
        y += lineH;
      }
      if (m.legendPosition == LegendPosition::Left) {
        left += w + 6;
      } else {
        right -= w + 6;
      }
    }
  }
  const int subtitleCount = std::min<int>(kMaxSubtitles, static_cast<int>(m.subtitles.size()));
  if (subtitleCount > 0) {
    const double h = fm.height();
    // Subtitles sit just below the title and a top legend, or just above the footer and a bottom
    // legend.
    double y = m.subtitlesAbove ? top : bottom - h * subtitleCount;
    for (int i = 0; i < subtitleCount; ++i, y += h) f.subtitleRects.emplace_back(left, y, right - left, h);
    if (m.subtitlesAbove) {
      top += h * subtitleCount + 4;
    } else {
      bottom -= h * subtitleCount + 4;
    }
  }

  const int areas = m.AreaCount();
  L.y.assign(m.yAxes.size(), AxisMap{});
  L.yAxisOffset.assign(m.yAxes.size(), 0.0);
  f.yTicks.resize(m.yAxes.size());
  for (std::size_t i = 0; i < m.yAxes.size(); ++i) f.yTicks[i] = MajorTicks(m.yAxes[i].axis);

  if (m.kind == ChartKind::XY) {
    f.xTicks = MajorTicks(m.xAxis);
    int xLines = 1;
    for (const Tick& t : f.xTicks) xLines = std::max(xLines, LineCount(t.label));
    double xBand = kTick + 3 + (m.xAxis.numbers ? fm.height() * xLines : 0);
    if (!m.xAxis.title.isEmpty()) xBand += fm.height() + 2;
    // The widest stack of side axes over all areas, so the plots line up in one column.
    std::vector<double> leftUsed(static_cast<std::size_t>(areas), 0.0), rightUsed(static_cast<std::size_t>(areas), 0.0);
    for (std::size_t i = 0; i < m.yAxes.size(); ++i) {
      const YAxis& y = m.yAxes[i];
      // An area index out of range is clamped to the first or the last area.
      const auto a = static_cast<std::size_t>(std::clamp(y.area, 0, areas - 1));
      auto& used = y.side == AxisSide::Left ? leftUsed[a] : rightUsed[a];
      // Each axis starts after the bands of the earlier axes on the same side of the same area.
      // Two left axes with bands of 40 and 30 get offsets 0 and 44, and that side uses 78.
      L.yAxisOffset[i] = used;
      used += AxisBandWidth(y.axis, f.yTicks[i], fm) + 4;
    }
    // The left band is at least 10 units. The right band keeps at least half the width of "00000",
    // which gives an x label centred on the plot's right edge that much room.
    const double leftBand = std::max(*std::max_element(leftUsed.begin(), leftUsed.end()), 10.0);
    const double rightBand = std::max(*std::max_element(rightUsed.begin(), rightUsed.end()),
                                      fm.horizontalAdvance(QStringLiteral("00000")) / 2);
    // The plot starts half a line below the top, which is where the top y label extends when it is
    // centred on the top tick.
    const QRectF plot(left + leftBand, top + fm.height() / 2, std::max(1.0, right - left - leftBand - rightBand),
                      std::max(1.0, bottom - xBand - top - fm.height() / 2));
    // Areas share the height equally after the gaps. A 400-unit plot with 3 areas gives (400 - 28)
    // / 3 = 124 per area.
    const double areaH = std::max(1.0, (plot.height() - kAreaGap * (areas - 1)) / areas);
    for (int a = 0; a < areas; ++a)
      L.areas.emplace_back(plot.left(), plot.top() + a * (areaH + kAreaGap), plot.width(), areaH);
    // The x map runs left to right across the plot. Each y map goes from its area's bottom (axis
    // min) to its top (axis max), so larger values have smaller positions.
    L.x = {m.xAxis.kind, m.xAxis.min, m.xAxis.max, plot.left(), plot.right()};
    for (std::size_t i = 0; i < m.yAxes.size(); ++i) {
      const QRectF& r = L.areas[static_cast<std::size_t>(std::clamp(m.yAxes[i].area, 0, areas - 1))];
      L.y[i] = {m.yAxes[i].axis.kind, m.yAxes[i].axis.min, m.yAxes[i].axis.max, r.bottom(), r.top()};
    }
    // X labels go below the lowest area only, although DrawXAxis draws ticks at every area's
    // bottom.
    f.xLabelTop = L.areas.back().bottom() + kTick + 3;
    if (!m.xAxis.title.isEmpty())
      f.xTitleRect = QRectF(plot.left(), bottom - fm.height(), plot.width(), fm.height());
  } else if (m.kind == ChartKind::Polar) {
    const QRectF plot(left, top, std::max(1.0, right - left), std::max(1.0, bottom - top));
    L.areas.push_back(plot);
    L.polarCentre = plot.center();
    // The radius leaves room outside the rim for the ticks and the degree labels, which DrawPolar
    // centres at R + kTick + 4 + half a line.
    L.polarRadius = std::max(1.0, std::min(plot.width(), plot.height()) / 2 - 1.5 * fm.height() - 10);
    // For polar charts the x map does nothing: it maps degrees to degrees.
    L.x = {AxisKind::Linear, 0, 360, 0, 360};
    // Only the first y axis is mapped, from radius 0 at its min to polarRadius at its max.
    if (!m.yAxes.empty()) L.y[0] = {AxisKind::Linear, m.yAxes[0].axis.min, m.yAxes[0].axis.max, 0, L.polarRadius};
  } else {
    // A 3D bar chart gets the whole remaining rectangle and does its own inner layout in
    // DrawBars3D.
    L.areas.emplace_back(left, top, std::max(1.0, right - left), std::max(1.0, bottom - top));
  }
  return f;
}

// ---- drawing -----------------------------------------------------------------------------------

void DrawText(QPainter& p, const QRectF& r, int flags, const QString& text, const QColor& c, const QFont& font) {
  p.setFont(font);
  p.setPen(c);
  p.drawText(r, flags, text);
}

// The swatch follows the plot method: a filled square for bars, one marker for points, and a short
// stroke with the curve pen for lines.
void DrawLegend(QPainter& p, const ChartModel& m, const Frame& f) {
  const QFontMetricsF fm(f.fonts.normal);
  for (const LegendItem& item : f.legend) {
    const Subset& s = m.subsets[static_cast<std::size_t>(item.subset)];
    const double cy = item.box.center().y();
    const QPointF a(item.box.left() + 2, cy), b(item.box.left() + 22, cy);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (s.method == PlotMethod::Bars) {
      p.fillRect(QRectF(a.x() + 5, cy - 5, 10, 10), s.color);
    } else if (s.method == PlotMethod::Points) {
      p.setPen(QPen(s.color, 1.0));
      p.setBrush(Qt::NoBrush);
      DrawMarker(p, s.marker, QPointF((a.x() + b.x()) / 2, cy), 3.5);
    } else {
      p.setPen(CurvePen(s));
      p.drawLine(a, b);
    }
    QRectF textRect(item.box.left() + 26, item.box.top(), item.box.width() - 26, item.box.height());
    DrawText(p, textRect, Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(s.legend, Qt::ElideRight, textRect.width()), m.colors.text, f.fonts.normal);
  }
}

// Grid lines are drawn without antialiasing, and a line more than 0.01 units outside the area is
// skipped. Minor lines come before major ones, so major lines cover them.
void DrawGrid(QPainter& p, const ChartModel& m, const Frame& f, int area) {
  const ChartLayout& L = f.layout;
  const QRectF& r = L.areas[static_cast<std::size_t>(area)];
  p.setRenderHint(QPainter::Antialiasing, false);
  auto vertical = [&](double v) {
    const double x = L.x.ToPosition(v);
    if (x >= r.left() - 0.01 && x <= r.right() + 0.01) p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
  };
  // Vertical lines use the x axis's minor ticks and the x ticks already computed in the frame.
  if (m.xAxis.minorGrid) {
    p.setPen(GridPen(m, false));
    for (double v : MinorTicks(m.xAxis)) vertical(v);
  }
  if (m.xAxis.majorGrid) {
    p.setPen(GridPen(m, true));
    for (const Tick& t : f.xTicks) vertical(t.value);
  }
  // Horizontal lines follow the first axis of the area.
  for (std::size_t i = 0; i < m.yAxes.size(); ++i) {
    if (m.yAxes[i].area != area) continue;
    const Axis& a = m.yAxes[i].axis;
    auto horizontal = [&](double v) {
      const double y = L.y[i].ToPosition(v);
      if (y >= r.top() - 0.01 && y <= r.bottom() + 0.01) p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    };
    if (a.minorGrid) {
      p.setPen(GridPen(m, false));
      for (double v : MinorTicks(a)) horizontal(v);
    }
    if (a.majorGrid) {
      p.setPen(GridPen(m, true));
      for (const Tick& t : f.yTicks[i]) horizontal(t.value);
    }
    // Only the first y axis assigned to this area draws horizontal lines.
    break;
  }
}

// The axis line and ticks are repeated at the bottom of every area, and the minor ticks are drawn
// whether or not the minor grid is on. Labels and the title appear only once, below the last area.
void DrawXAxis(QPainter& p, const ChartModel& m, const Frame& f) {
  const ChartLayout& L = f.layout;
  p.setRenderHint(QPainter::Antialiasing, false);
  for (std::size_t a = 0; a < L.areas.size(); ++a) {
    const QRectF& r = L.areas[a];
    p.setPen(QPen(m.colors.xAxis, 1.0));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.setPen(QPen(m.colors.foreground, 1.0));
    for (const Tick& t : f.xTicks) {
      const double x = L.x.ToPosition(t.value);
      p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() + kTick));
    }
    for (double v : MinorTicks(m.xAxis)) {
      const double x = L.x.ToPosition(v);
      p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() + kMinorTick));
    }
  }
  if (m.xAxis.numbers) {
    const QFontMetricsF fm(f.fonts.normal);
    const QColor c = m.xAxis.color.isValid() ? m.xAxis.color : m.colors.text;
    for (const Tick& t : f.xTicks) {
      const double x = L.x.ToPosition(t.value);
      // Each label box is 200 units wide and centred on its tick, so longer labels are cut by the
      // box.
      const double w = 200;
      DrawText(p, QRectF(x - w / 2, f.xLabelTop, w, fm.height() * LineCount(t.label)),
               Qt::AlignHCenter | Qt::AlignTop, t.label, c, f.fonts.normal);
    }
  }
  if (!m.xAxis.title.isEmpty())
    DrawText(p, f.xTitleRect, Qt::AlignCenter, m.xAxis.title,
             m.xAxis.color.isValid() ? m.xAxis.color : m.colors.text, f.fonts.normal);
}

// The axis line sits outside its area edge, moved outward by its offset. dir is -1 on the left and
// +1 on the right, so ticks, labels and title all extend away from the plot.
void DrawYAxis(QPainter& p, const ChartModel& m, const Frame& f, std::size_t i) {
  const ChartLayout& L = f.layout;
  const YAxis& y = m.yAxes[i];
  const QRectF& r = L.areas[static_cast<std::size_t>(std::clamp(y.area, 0, static_cast<int>(L.areas.size()) - 1))];
  const bool left = y.side == AxisSide::Left;
  const double dir = left ? -1 : 1;
  // For a right axis with offset 44, the line is drawn 44 units to the right of the area.
  const double x0 = left ? r.left() - L.yAxisOffset[i] : r.right() + L.yAxisOffset[i];
  const QColor lineColor = y.axis.color.isValid() ? y.axis.color : m.colors.yAxis;
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(lineColor, 1.0));
  p.drawLine(QPointF(x0, r.top()), QPointF(x0, r.bottom()));
  const QFontMetricsF fm(f.fonts.normal);
  double labelWidth = 0;
  for (const Tick& t : f.yTicks[i]) {
    const double yy = L.y[i].ToPosition(t.value);
    p.setPen(QPen(lineColor, 1.0));
    p.drawLine(QPointF(x0, yy), QPointF(x0 + dir * kTick, yy));
    if (!y.axis.numbers) continue;
    const double w = fm.horizontalAdvance(t.label);
    labelWidth = std::max(labelWidth, w);
    const QRectF box(left ? x0 - kTick - 3 - w : x0 + kTick + 3, yy - fm.height() / 2, w, fm.height());
    DrawText(p, box, (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, t.label, lineColor, f.fonts.normal);
  }
  p.setPen(QPen(lineColor, 1.0));
  for (double v : MinorTicks(y.axis)) {
    const double yy = L.y[i].ToPosition(v);
    p.drawLine(QPointF(x0, yy), QPointF(x0 + dir * kMinorTick, yy));
  }
  if (!y.axis.title.isEmpty()) {
    const double band = kTick + 3 + labelWidth + 4;
    // The title sits past the widest label actually drawn, not the width reserved by
    // AxisBandWidth.
    const double cx = x0 + dir * (band + fm.height() / 2);
    p.save();
    p.translate(cx, r.center().y());
    // Left titles read bottom to top and right titles top to bottom. The text is elided to the
    // area's height.
    p.rotate(left ? -90 : 90);
    DrawText(p, QRectF(-r.height() / 2, -fm.height() / 2, r.height(), fm.height()), Qt::AlignCenter,
             fm.elidedText(y.axis.title, Qt::ElideRight, r.height()), lineColor, f.fonts.normal);
    p.restore();
  }
}

// Lines: raw polyline when few samples fall in a pixel column, else the min/max of each column.
void DrawLineSubset(QPainter& p, const Subset& s, const AxisMap& xm, const AxisMap& ym, const QRectF& r,
                    double scale) {
  const SeriesData& d = *s.data;
  const std::size_t n = d.Size();
  if (n == 0) return;
  p.setPen(CurvePen(s));
  p.setBrush(Qt::NoBrush);
  // Positions are clamped, so values far off the axis still give coordinates QPainter can handle.
  auto point = [&](std::size_t i) { return QPointF(Clamp(xm.ToPosition(d.X(i))), Clamp(ym.ToPosition(d.Y(i)))); };
  auto polyline = [&](std::size_t begin, std::size_t end) {
    QPolygonF run;
    // The reservation is capped at 2^20 points, which limits the memory taken up front for very
    // large ranges.
    run.reserve(static_cast<qsizetype>(std::min<std::size_t>(end - begin, 1u << 20)));
    for (std::size_t i = begin; i < end; ++i) {
      // A null sample ends the current run, so the line has a gap there.
      if (d.IsNull(i)) {
        if (run.size() > 1) p.drawPolyline(run);
        run.clear();
        continue;
      }
      run.push_back(point(i));
    }
    if (run.size() > 1) {
      p.drawPolyline(run);
    } else if (run.size() == 1) {
      p.drawPoint(run.front());
    }
  };
  // Only monotonic data on a non-log x axis is reduced per pixel column; everything else is drawn
  // as one full polyline.
  if (!d.IsMonotonic() || xm.kind == AxisKind::Log) {
    polyline(0, n);
    return;
  }
  // The visible x range comes from the area edges. min and max make this work for reversed axes
  // too.
  const double xLo = std::min(xm.ToValue(r.left()), xm.ToValue(r.right()));
  const double xHi = std::max(xm.ToValue(r.left()), xm.ToValue(r.right()));
  // The index range is widened by one sample on each side, so the segments that cross the area
  // edges are drawn and then clipped.
  std::size_t begin = d.LowerIndex(xLo);
  std::size_t end = std::min(n, d.LowerIndex(xHi) + 1);
  if (begin > 0) --begin;  // the segment entering from the left
  if (end < n) ++end;
  // Columns on the device's pixel grid, so each min/max line covers exactly one pixel column.
  const double left = std::floor(r.left() * scale) / scale;
  const double columns = std::max(1.0, std::ceil((r.right() - left) * scale));
  if (end <= begin) return;
  // If there are at most two samples per column on average, the plain polyline is cheaper and
  // exact.
  if (static_cast<double>(end - begin) <= 2.0 * columns) {
    polyline(begin, end);
    return;
  }
  std::vector<QLineF> lines;
  lines.reserve(static_cast<std::size_t>(columns) + 16);
  // One device pixel, in layout units.
  const double step = 1.0 / scale;
  const double minLength = 0.5 * step;
  bool havePrev = false;
  double prevLo = 0, prevHi = 0;
  long prevColumn = -2;
  // a is the first sample of the current column; each column uses the samples from a up to b.
  std::size_t a = d.LowerIndex(xm.ToValue(left));
  for (long c = 0; c < static_cast<long>(columns); ++c) {
    const double xRight = xm.ToValue(left + (static_cast<double>(c) + 1) * step);
    // The last column takes every remaining visible sample up to xHi, so the snapping of the final
    // column edge cannot drop samples.
    const std::size_t b = c + 1 == static_cast<long>(columns) ? std::min(n, d.LowerIndex(xHi) + 1) : d.LowerIndex(xRight);
    if (b <= a) continue;  // no sample in this column: the next one bridges it
    // RangeOf gives the smallest and largest non-null y among samples a up to b; Empty means all
    // of them were null.
    const MinMax mm = d.RangeOf(a, b);
    if (mm.Empty()) {  // only nulls: a gap
      havePrev = false;
      a = b;
      continue;
    }
    double lo = Clamp(ym.ToPosition(mm.lo));
    double hi = Clamp(ym.ToPosition(mm.hi));
    if (lo < hi) std::swap(lo, hi);  // positions grow downwards: lo is the larger one
    const double xc = left + (static_cast<double>(c) + 0.5) * step;
    // When this column's first sample and the one before it are both non-null, the line has to
    // continue across the boundary. Next to a column just drawn, the span is stretched to meet it;
    // after a skipped column, the real segment between the two samples is drawn instead.
    if (a > 0 && !d.IsNull(a - 1) && !d.IsNull(a)) {
      // Example: previous span hi = 100, lo = 110 and current span 130..140 give lo = max(140,
      // 100) = 140 and hi = min(130, 110) = 110. The new span 110..140 then touches the old one.
      if (havePrev && prevColumn == c - 1) {
        // Neighbouring columns overlap as the line through their samples would.
        lo = std::max(lo, prevHi);
        hi = std::min(hi, prevLo);
      } else {
        lines.emplace_back(point(a - 1), point(a));
      }
    }
    // Spans shorter than half a pixel are lengthened, so a flat column still shows.
    if (lo - hi < minLength) lo = hi + minLength;
    lines.emplace_back(QPointF(xc, hi), QPointF(xc, lo));
    havePrev = true;
    prevLo = lo;
    prevHi = hi;
    prevColumn = c;
    a = b;
  }
  // Draws the segment from the last sample used to the first sample after it, so the line reaches
  // past the final column.
  if (a < n && a > 0 && !d.IsNull(a - 1) && !d.IsNull(a)) lines.emplace_back(point(a - 1), point(a));
  QPen pen = p.pen();
  pen.setCapStyle(Qt::SquareCap);  // the tips of a polyline's joins reach half a pen further
  pen.setStyle(Qt::SolidLine);     // dashes cannot show on lines one pixel long
  p.setPen(pen);
  p.drawLines(lines.data(), static_cast<int>(lines.size()));
}

// Bars are centred on their x values and fill from the base line to the value. Widths are in
// x-axis units unless one would be narrower than a device pixel.
void DrawBarSubset(QPainter& p, const Subset& s, const AxisMap& xm, const AxisMap& ym, const QRectF& r,
                   double scale) {
  const SeriesData& d = *s.data;
  const std::size_t n = d.Size();
  if (n == 0) return;
  double width = s.barWidth;
  // With no positive width set, bars take 0.75 of the smallest positive x spacing (for uniform
  // data, just the first step). A single sample, or spacing of zero, gives 0.5.
  if (!(width > 0)) {
    double smallest = std::numeric_limits<double>::infinity();
    if (d.IsUniform()) {
      smallest = n > 1 ? d.X(1) - d.X(0) : 0;
    } else {
      for (std::size_t i = 1; i < n; ++i) {
        const double dx = std::fabs(d.X(i) - d.X(i - 1));
        if (dx > 0 && dx < smallest) smallest = dx;
      }
    }
    width = std::isfinite(smallest) && smallest > 0 && n > 1 ? 0.75 * smallest : 0.5;
  }
  // Bars grow from 0 when 0 is inside the y range. Otherwise they grow from the range end nearer
  // zero: 5..20 gives 5 and -20..-5 gives -5. A log axis always uses its lower bound.
  double base = 0;
  if (ym.kind == AxisKind::Log || base < std::min(ym.min, ym.max) || base > std::max(ym.min, ym.max))
    base = ym.kind == AxisKind::Log ? std::min(ym.min, ym.max) : (std::fabs(ym.min) < std::fabs(ym.max) ? ym.min : ym.max);
  const double basePos = Clamp(ym.ToPosition(base));
  // No bar is narrower than one device pixel.
  const double minWidth = 1.0 / scale;
  // A bar whose centre lies up to one width outside the x range is still drawn, because part of it
  // can show.
  const double xLo = std::min(xm.min, xm.max) - width, xHi = std::max(xm.min, xm.max) + width;
  p.setRenderHint(QPainter::Antialiasing, false);
  for (std::size_t i = 0; i < n; ++i) {
    if (d.IsNull(i)) continue;
    const double x = d.X(i);
    if (x < xLo || x > xHi) continue;
    const double left = Clamp(xm.ToPosition(x - width / 2)), right = Clamp(xm.ToPosition(x + width / 2));
    double w = std::fabs(right - left);
    const double cx = (left + right) / 2;
    if (w < minWidth) w = minWidth;
    const double top = Clamp(ym.ToPosition(d.Y(i)));
    // The rectangle runs from the value to the base in whichever direction, so negative bars hang
    // down from the base.
    p.fillRect(QRectF(cx - w / 2, std::min(top, basePos), w, std::fabs(basePos - top)), s.color);
  }
  (void)r;
}

// One marker of radius 3 per non-null sample, with no reduction, so large series cost one draw
// call per sample.
void DrawPointSubset(QPainter& p, const Subset& s, const AxisMap& xm, const AxisMap& ym) {
  const SeriesData& d = *s.data;
  p.setPen(QPen(s.color, 1.0));
  p.setBrush(Qt::NoBrush);
  for (std::size_t i = 0; i < d.Size(); ++i) {
    if (d.IsNull(i)) continue;
    DrawMarker(p, s.marker, QPointF(Clamp(xm.ToPosition(d.X(i))), Clamp(ym.ToPosition(d.Y(i)))), 3.0);
  }
}

// A trigger with a negative area index shows in every area; otherwise only in its own. Triggers
// outside the area horizontally are skipped.
void DrawTriggers(QPainter& p, const ChartModel& m, const ChartLayout& L, int area) {
  const QRectF& r = L.areas[static_cast<std::size_t>(area)];
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const TriggerLine& t : m.triggers) {
    if (t.area >= 0 && t.area != area) continue;
    const double x = L.x.ToPosition(t.x);
    if (x < r.left() || x > r.right()) continue;
    QPen pen(t.color, 1.5);
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
  }
}

// For each area: background, grid behind the data unless gridInFront, then subsets and triggers
// clipped to the area grown by half a unit, then the grid in front if set. The axes come after
// every area, outside the clip, so labels beyond the plot stay visible.
void DrawXY(QPainter& p, const ChartModel& m, const Frame& f) {
  const ChartLayout& L = f.layout;
  for (int area = 0; area < static_cast<int>(L.areas.size()); ++area) {
    const QRectF& r = L.areas[static_cast<std::size_t>(area)];
    p.fillRect(r, m.colors.background);
    if (!m.gridInFront) DrawGrid(p, m, f, area);
    p.save();
    p.setClipRect(r.adjusted(-0.5, -0.5, 0.5, 0.5));
    for (const Subset& s : m.subsets) {
      // Subsets without data or with a y axis index out of range are skipped. A subset is drawn
      // only in the area of its y axis.
      if (!s.data || s.yAxis < 0 || s.yAxis >= static_cast<int>(m.yAxes.size())) continue;
      if (m.yAxes[static_cast<std::size_t>(s.yAxis)].area != area) continue;
      const AxisMap& ym = L.y[static_cast<std::size_t>(s.yAxis)];
      switch (s.method) {
        case PlotMethod::Lines:
          p.setRenderHint(QPainter::Antialiasing, true);
          DrawLineSubset(p, s, L.x, ym, r, L.scale);
          break;
        case PlotMethod::Bars:
          DrawBarSubset(p, s, L.x, ym, r, L.scale);
          break;
        case PlotMethod::Points:
          p.setRenderHint(QPainter::Antialiasing, true);
          DrawPointSubset(p, s, L.x, ym);
          break;
      }
    }
    DrawTriggers(p, m, L, area);
    p.restore();
    if (m.gridInFront) DrawGrid(p, m, f, area);
  }
  DrawXAxis(p, m, f);
  for (std::size_t i = 0; i < m.yAxes.size(); ++i) DrawYAxis(p, m, f, i);
}

// The radius uses the first y axis, or the x axis when there is none. Angles are degrees
// counter-clockwise from the right, because screen y is negated. Data is clipped to the disc and
// placed through ChartLayout::ToLayout with y axis 0.
void DrawPolar(QPainter& p, const ChartModel& m, const Frame& f) {
  const ChartLayout& L = f.layout;
  const QPointF c = L.polarCentre;
  const double R = L.polarRadius;
  const Axis& radius = m.yAxes.empty() ? m.xAxis : m.yAxes[0].axis;
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(m.colors.background);
  p.drawEllipse(c, R, R);
  p.setBrush(Qt::NoBrush);
  auto drawGrid = [&] {
    p.setPen(GridPen(m, true));
    const AxisMap& rm = L.y.empty() ? L.x : L.y[0];
    if (radius.majorGrid) {
      for (const Tick& t : f.yTicks.empty() ? std::vector<Tick>{} : f.yTicks[0]) {
        const double rr = rm.ToPosition(t.value);
        // Circles are skipped at the centre (radius 0.5 or less) and past the rim.
        if (rr > 0.5 && rr <= R + 0.01) p.drawEllipse(c, rr, rr);
      }
    }
    if (m.xAxis.majorGrid) {
      for (int deg = 0; deg < 360; deg += 30) {
        // Spokes every 30 degrees, from the centre out to the rim.
        const double a = deg * M_PI / 180;
        p.drawLine(c, c + QPointF(R * std::cos(a), -R * std::sin(a)));
      }
    }
  };
  if (!m.gridInFront) drawGrid();
  QPainterPath clip;
  clip.addEllipse(c, R + 0.5, R + 0.5);
  p.save();
  p.setClipPath(clip);
  for (const Subset& s : m.subsets) {
    if (!s.data) continue;
    const SeriesData& d = *s.data;
    p.setPen(CurvePen(s));
    QPolygonF run;
    // For points every sample in the run gets a marker; every other method, bars included, is
    // drawn as a polyline of at least two points.
    auto flush = [&] {
      if (s.method == PlotMethod::Points) {
        for (const QPointF& q : run) DrawMarker(p, s.marker, q, 3.0);
      } else if (run.size() > 1) {
        p.drawPolyline(run);
      }
      run.clear();
    };
    for (std::size_t i = 0; i < d.Size(); ++i) {
      if (d.IsNull(i)) {
        flush();
        continue;
      }
      const QPointF q = L.ToLayout(0, d.X(i), d.Y(i));
      run.push_back(q);
    }
    flush();
  }
  p.restore();
  if (m.gridInFront) drawGrid();
  // Rim with tics every 10 degrees and labels every 30.
  p.setPen(QPen(m.colors.foreground, 1.0));
  p.drawEllipse(c, R, R);
  const QFontMetricsF fm(f.fonts.normal);
  for (int deg = 0; deg < 360; deg += 10) {
    const double a = deg * M_PI / 180;
    const QPointF u(std::cos(a), -std::sin(a));
    p.setPen(QPen(m.colors.foreground, 1.0));
    p.drawLine(c + u * R, c + u * (R + (deg % 30 == 0 ? kTick : kMinorTick)));
    if (deg % 30 != 0) continue;
    const QString text = QString::number(deg) + QChar(0x00B0);
    // Degree labels are centred half a line beyond the tick gap, on the spoke's direction, in a
    // box 60 units wide.
    const QPointF at = c + u * (R + kTick + 4 + fm.height() / 2);
    DrawText(p, QRectF(at.x() - 30, at.y() - fm.height() / 2, 60, fm.height()), Qt::AlignCenter, text,
             m.colors.text, f.fonts.normal);
  }
  // Radius labels sit just above each circle on the upward vertical through the centre, in the
  // small font. Ticks beyond the rim are skipped.
  if (!f.yTicks.empty() && radius.numbers) {
    const QColor col = radius.color.isValid() ? radius.color : m.colors.text;
    for (const Tick& t : f.yTicks[0]) {
      const double rr = L.y[0].ToPosition(t.value);
      if (rr < -0.01 || rr > R + 0.01) continue;
      DrawText(p, QRectF(c.x() + 3, c.y() - rr - fm.height(), 100, fm.height()), Qt::AlignLeft | Qt::AlignBottom,
               t.label, col, f.fonts.small);
    }
  }
}

// Draws a grid of rows by columns of values stored row by row, in an oblique view where each row
// recedes up and to the right by a share of 30% of the plot's width and height. The value scale
// comes from the first y axis, or a default Axis if there is none.
void DrawBars3D(QPainter& p, const ChartModel& m, const Frame& f) {
  const Bar3DData& b = m.bars3d;
  const QRectF area = f.layout.areas[0];
  const QFontMetricsF fm(f.fonts.normal), fsm(f.fonts.small);
  // Nothing is drawn when the size is not positive or there are fewer values than rows times
  // columns.
  if (b.rows <= 0 || b.columns <= 0 || b.values.size() < static_cast<std::size_t>(b.rows) * b.columns) return;
  const Axis& va = m.yAxes.empty() ? Axis{} : m.yAxes[0].axis;
  std::vector<Tick> ticks = MajorTicks(va);
  double labelW = 0;
  for (const Tick& t : ticks) labelW = std::max(labelW, fm.horizontalAdvance(t.label));
  const double leftBand = labelW + kTick + 6 + fm.height() + 4;
  const double bottomBand = fsm.height() * 2 + fm.height() + 10;
  // 80 units are left at the right for the row labels, and the bottom band holds two small lines
  // of column labels plus the column title.
  const QRectF plot(area.left() + leftBand, area.top() + 4, area.width() - leftBand - 80, area.height() - bottomBand - 4);
  if (plot.width() < 20 || plot.height() < 20) return;
  const double depthX = plot.width() * 0.3, depthY = plot.height() * 0.3;
  const QPointF origin(plot.left(), plot.bottom());
  const double cw = (plot.width() - depthX) / b.columns;
  const QPointF rowStep(depthX / b.rows, -depthY / b.rows);
  const double vH = plot.height() - depthY;
  // An empty or inverted value range gets a span of 1. height() clamps into the wall height: with
  // vLo 0 and vHi 50, the value 25 rises to vH / 2.
  const double vLo = va.min, vHi = va.max > va.min ? va.max : va.min + 1;
  auto height = [&](double v) { return std::clamp((v - vLo) / (vHi - vLo), 0.0, 1.0) * vH; };
  // The left front corner moved back by all rows: the far-left corner of the floor.
  const QPointF back = origin + rowStep * b.rows;
  // Back and left walls with the value grid.
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(m.colors.foreground, 1.0));
  p.setBrush(m.colors.background);
  // Back wall, left wall, then floor, all in the background colour.
  p.drawPolygon(QPolygonF({back, back + QPointF(b.columns * cw, 0), back + QPointF(b.columns * cw, -vH), back + QPointF(0, -vH)}));
  p.drawPolygon(QPolygonF({origin, back, back + QPointF(0, -vH), origin + QPointF(0, -vH)}));
  p.drawPolygon(QPolygonF({origin, origin + QPointF(b.columns * cw, 0), back + QPointF(b.columns * cw, 0), back}));
  p.setPen(GridPen(m, true));
  // Each value tick draws a line across the left and back walls and a label left of the front
  // edge.
  for (const Tick& t : ticks) {
    const double h = height(t.value);
    p.drawLine(origin + QPointF(0, -h), back + QPointF(0, -h));
    p.drawLine(back + QPointF(0, -h), back + QPointF(b.columns * cw, -h));
    DrawText(p, QRectF(origin.x() - kTick - 3 - labelW, origin.y() - h - fm.height() / 2, labelW, fm.height()),
             Qt::AlignRight | Qt::AlignVCenter, t.label, m.colors.text, f.fonts.normal);
  }
  // Bars from the back row forward, left to right, so nearer faces cover farther ones.
  for (int r = b.rows - 1; r >= 0; --r) {
    // Each row's colour comes from ChartModel::DefaultColor(r + 1): the base colour on the front
    // face, lighter on top, darker on the side.
    const QColor base = r < static_cast<int>(b.rowLabels.size()) || true ? ChartModel::DefaultColor(r + 1) : QColor();
    for (int c = 0; c < b.columns; ++c) {
      const double v = b.values[static_cast<std::size_t>(r) * b.columns + c];
      if (IsNull(v)) continue;
      const double h = height(v);
      // Bars are inset 15% into their cell in both directions, and are 70% of the column width and
      // of the row depth.
      const QPointF pt = origin + rowStep * r + QPointF(c * cw + cw * 0.15, 0) + rowStep * 0.15;
      const double w = cw * 0.7;
      const QPointF dd = rowStep * 0.7;
      p.setPen(QPen(base.darker(180), 0.6));
      p.setBrush(base);
      p.drawRect(QRectF(pt.x(), pt.y() - h, w, h));
      p.setBrush(base.lighter(130));
      p.drawPolygon(QPolygonF({pt + QPointF(0, -h), pt + QPointF(w, -h), pt + QPointF(w, -h) + dd, pt + QPointF(0, -h) + dd}));
      p.setBrush(base.darker(130));
      p.drawPolygon(QPolygonF({pt + QPointF(w, 0), pt + QPointF(w, -h), pt + QPointF(w, -h) + dd, pt + QPointF(w, 0) + dd}));
    }
  }
  // Only columns and rows that have a label get one; the small column labels may wrap onto two
  // lines.
  for (int c = 0; c < b.columns && c < static_cast<int>(b.columnLabels.size()); ++c) {
    const QRectF box(origin.x() + c * cw, origin.y() + 3, cw, fsm.height() * 2);
    DrawText(p, box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, b.columnLabels[static_cast<std::size_t>(c)],
             m.colors.text, f.fonts.small);
  }
  for (int r = 0; r < b.rows && r < static_cast<int>(b.rowLabels.size()); ++r) {
    const QPointF at = origin + QPointF(b.columns * cw + 4, 0) + rowStep * (r + 0.5);
    DrawText(p, QRectF(at.x(), at.y() - fsm.height() / 2, 90, fsm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             b.rowLabels[static_cast<std::size_t>(r)], m.colors.text, f.fonts.small);
  }
  DrawText(p, QRectF(plot.left(), area.bottom() - fm.height(), plot.width() - depthX, fm.height()), Qt::AlignCenter,
           b.columnTitle, m.colors.text, f.fonts.normal);
  DrawText(p, QRectF(back.x() + b.columns * cw + 4, back.y() - fm.height() - 2, 90, fm.height()),
           Qt::AlignLeft | Qt::AlignBottom, b.rowTitle, m.colors.text, f.fonts.normal);
  p.save();
  p.translate(area.left() + fm.height() / 2, origin.y() - vH / 2);
  p.rotate(-90);
  DrawText(p, QRectF(-vH / 2, -fm.height() / 2, vH, fm.height()), Qt::AlignCenter, b.valueTitle, m.colors.text,
           f.fonts.normal);
  p.restore();
}

// Drawn after the chart body, so these texts are painted over it.
void DrawTexts(QPainter& p, const ChartModel& m, const Frame& f) {
  if (!m.title.isEmpty())
    DrawText(p, f.titleRect, Qt::AlignCenter, ElideLines(m.title, f.fonts.title, f.titleRect.width()), m.colors.text,
             f.fonts.title);
  for (std::size_t i = 0; i < f.subtitleRects.size(); ++i) {
    const SubtitleLine& line = m.subtitles[i];
    const QRectF& r = f.subtitleRects[i];
    // A subtitle with only centre text is centred in both directions. Otherwise all three parts
    // are drawn in the same rectangle with different alignments.
    if (line.left.isEmpty() && line.right.isEmpty()) {
      DrawText(p, r, Qt::AlignCenter, line.centre, m.colors.text, f.fonts.normal);
      continue;
    }
    DrawText(p, r, Qt::AlignLeft | Qt::AlignVCenter, line.left, m.colors.text, f.fonts.normal);
    DrawText(p, r, Qt::AlignHCenter | Qt::AlignVCenter, line.centre, m.colors.text, f.fonts.normal);
    DrawText(p, r, Qt::AlignRight | Qt::AlignVCenter, line.right, m.colors.text, f.fonts.normal);
  }
  // footerRect is set only when BuildFrame found footer text.
  if (!f.footerRect.isNull()) {
    DrawText(p, f.footerRect, Qt::AlignLeft | Qt::AlignVCenter, m.footerLeft, m.colors.text, f.fonts.small);
    DrawText(p, f.footerRect, Qt::AlignRight | Qt::AlignVCenter, m.footerRight, m.colors.text, f.fonts.small);
  }
  DrawLegend(p, m, f);
}

}  // namespace

// Linear interpolation from `from` to `to`, done in log10 for log axes. With min 1, max 100, from
// 0 and to 200, the value 10 maps to 100. A zero-length range gives `from`.
double AxisMap::ToPosition(double v) const {
  if (kind == AxisKind::Log) {
    const double lo = std::log10(min > 0 ? min : 1e-300), hi = std::log10(max > 0 ? max : 1e-300);
    // Bounds that are not positive are replaced by 1e-300. Values that are not positive land 1000
    // decades below the lower end, so Clamp puts them far off the plot.
    const double lv = v > 0 ? std::log10(v) : lo - 1e3;
    return hi == lo ? from : from + (lv - lo) / (hi - lo) * (to - from);
  }
  return max == min ? from : from + (v - min) / (max - min) * (to - from);
}

// The inverse of ToPosition. A zero-length position span gives min.
double AxisMap::ToValue(double pos) const {
  const double t = to == from ? 0 : (pos - from) / (to - from);
  if (kind == AxisKind::Log) {
    const double lo = std::log10(min > 0 ? min : 1e-300), hi = std::log10(max > 0 ? max : 1e-300);
    return std::pow(10.0, lo + t * (hi - lo));
  }
  return min + t * (max - min);
}

// The first area that contains the point, or -1 when none does.
int ChartLayout::AreaAt(QPointF q) const {
  for (std::size_t i = 0; i < areas.size(); ++i) {
    if (areas[i].contains(q)) return static_cast<int>(i);
  }
  return -1;
}

// The axis index is clamped into range, so any index works as long as y axes exist.
QPointF ChartLayout::ToLayout(int yAxis, double xv, double yv) const {
  const std::size_t i = static_cast<std::size_t>(std::clamp(yAxis, 0, std::max(0, static_cast<int>(y.size()) - 1)));
  // A positive polarRadius marks a polar layout. The radius comes from the y map and is never
  // negative, and xv is the angle in degrees counter-clockwise, with screen y negated.
  if (polarRadius > 0) {
    const double r = y.empty() ? 0 : std::max(0.0, y[i].ToPosition(yv));
    const double a = xv * M_PI / 180;
    return polarCentre + QPointF(Clamp(r * std::cos(a)), Clamp(-r * std::sin(a)));
  }
  return QPointF(Clamp(x.ToPosition(xv)), y.empty() ? 0 : Clamp(y[i].ToPosition(yv)));
}

// Returns 0 for an invalid axis index, which is also a possible real value.
double ChartLayout::YValueAt(int yAxis, double layoutY) const {
  if (yAxis < 0 || yAxis >= static_cast<int>(y.size())) return 0;
  return y[static_cast<std::size_t>(yAxis)].ToValue(layoutY);
}

// Takes the same steps as Render but without painting, and with a caller-given dpi, so both give
// the same layout for the same dpi. Bounds start at (0, 0) in unscaled units; origin and scale are
// kept so callers can convert to device positions.
ChartLayout ChartRenderer::Layout(const ChartModel& model, const QRectF& target, double dpi) {
  const double scale = dpi > 0 ? dpi / 96.0 : 1.0;
  Frame f = BuildFrame(model, QRectF(0, 0, target.width() / scale, target.height() / scale));
  f.layout.origin = target.topLeft();
  f.layout.scale = scale;
  return f.layout;
}

// The painter is moved to the target and scaled, so all drawing uses 96-dpi layout units.
// Everything is clipped to the bounds and painted over the desktop colour, and save/restore puts
// the painter's state back.
ChartLayout ChartRenderer::Render(const ChartModel& model, QPainter& painter, const QRectF& target) {
  const QPaintDevice* device = painter.device();
  // Without a device, or with a dpi that is not positive, the scale is 1.
  const double dpi = device ? device->logicalDpiY() : 96;
  const double scale = dpi > 0 ? dpi / 96.0 : 1.0;
  Frame f = BuildFrame(model, QRectF(0, 0, target.width() / scale, target.height() / scale));
  f.layout.origin = target.topLeft();
  f.layout.scale = scale;
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(scale, scale);
  painter.setClipRect(f.layout.bounds);
  painter.fillRect(f.layout.bounds, model.colors.desktop);
  switch (model.kind) {
    case ChartKind::XY:
      DrawXY(painter, model, f);
      break;
    case ChartKind::Polar:
      DrawPolar(painter, model, f);
      break;
    case ChartKind::Bar3D:
      DrawBars3D(painter, model, f);
      break;
  }
  DrawTexts(painter, model, f);
  painter.restore();
  return f.layout;
}

// Returns at most one point per subset, and none for 3D bar charts. Monotonic XY data is matched
// by x alone with NearestIndex. Other data is searched sample by sample for the smallest
// straight-line distance in layout units, skipping nulls.
std::vector<NearestPoint> ChartRenderer::Nearest(const ChartModel& model, const ChartLayout& layout, QPointF at) {
  std::vector<NearestPoint> out;
  if (model.kind == ChartKind::Bar3D) return out;
  const double xv = layout.x.ToValue(at.x());
  for (int si = 0; si < static_cast<int>(model.subsets.size()); ++si) {
    const Subset& s = model.subsets[static_cast<std::size_t>(si)];
    if (!s.data || s.data->Size() == 0) continue;
    const SeriesData& d = *s.data;
    std::size_t best = d.Size();
    if (model.kind == ChartKind::XY && d.IsMonotonic()) {
      best = d.NearestIndex(xv);
    } else {
      double bestDistance = std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i < d.Size(); ++i) {
        if (d.IsNull(i)) continue;
        const QPointF q = layout.ToLayout(s.yAxis, d.X(i), d.Y(i));
        const double dist = std::hypot(q.x() - at.x(), q.y() - at.y());
        if (dist < bestDistance) bestDistance = dist, best = i;
      }
    }
    // best stays at Size() when every sample is null; such a subset is left out.
    if (best >= d.Size()) continue;
    out.push_back({si, best, d.X(best), d.Y(best), layout.ToLayout(s.yAxis, d.X(best), d.Y(best))});
  }
  return out;
}

// The area comes from the rectangle's centre. For non-XY charts, or a centre outside every area,
// only the area is set.
ZoomRanges ChartRenderer::ZoomRect(const ChartModel& model, const ChartLayout& layout, const QRectF& rect) {
  ZoomRanges z;
  const QRectF r = rect.normalized();
  z.area = layout.AreaAt(r.center());
  if (z.area < 0 || model.kind != ChartKind::XY) return z;
  const double a = layout.x.ToValue(r.left()), b = layout.x.ToValue(r.right());
  z.xMin = std::min(a, b);
  z.xMax = std::max(a, b);
  for (std::size_t i = 0; i < model.yAxes.size(); ++i) {
    if (model.yAxes[i].area != z.area) continue;
    // The rectangle's bottom gives the lower value and its top the upper one, then min and max
    // sort them again in case an axis runs the other way.
    const double lo = layout.y[i].ToValue(r.bottom()), hi = layout.y[i].ToValue(r.top());
    z.y.push_back({static_cast<int>(i), std::min(lo, hi), std::max(lo, hi)});
  }
  return z;
}

// Applies the same fitting and per-line eliding as BuildFrame and DrawTexts for a given width, and
// optionally hands back the fitted font.
QString ChartRenderer::TitleAsDrawn(const QString& title, double width, QFont* font) {
  QFont f = Fonts{}.title;
  FitTitleFont(f, title, width);
  if (font) *font = f;
  return ElideLines(title, f, width);
}

}  // namespace vesk::chart
