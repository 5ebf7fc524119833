#include "vesk32/graphs/ui/GraphView.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeZone>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "base/DateTimeText.h"
#include "vesk32/graphs/CursorStep.h"

namespace vesk {
namespace {

QString Number(double v) {
  return QString::number(v, 'g', 6);
}

// Days since 1899-12-30 as a local date and time.
QString DateText(double days) {
  const double secs = (days - 25569.0) * 86400.0;
  if (!std::isfinite(secs) || std::fabs(secs) > 1e13) return Number(days);
  QDateTime t =
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(secs * 1000)), QTimeZone::utc());
  const QString classic = t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
  CivilDateTime c;
  if (!CivilFromUnixSeconds(double(t.toMSecsSinceEpoch()) / 1000.0, c)) return classic;
  return QString::fromStdString(DisplayDateTime(c, classic.toStdString(), 3));
}

}  // namespace

GraphView::GraphView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the chart covers the whole widget
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setMinimumSize(120, 90);
  redrawTimer_.setSingleShot(true);
  redrawTimer_.setInterval(kRedrawDelayMs);
  connect(&redrawTimer_, &QTimer::timeout, this, [this] { update(); });
}

void GraphView::SetModel(std::shared_ptr<const chart::ChartModel> model) {
  model_ = std::move(model);
  nearest_.clear();
  // Cursors keep their values: a rescale moves them on screen, it does not lose them.
  ScheduleRedraw();
}

void GraphView::ScheduleRedraw() {
  dirty_ = true;
  if (!redrawTimer_.isActive()) redrawTimer_.start();
}

void GraphView::RedrawNow() {
  dirty_ = true;
  RenderCache();
  repaint();
}

const chart::ChartLayout& GraphView::chartLayout() {
  if (dirty_ || cache_.size() != size() * devicePixelRatioF()) RenderCache();
  return layout_;
}

void GraphView::RenderCache() {
  const qreal ratio = devicePixelRatioF();
  QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(model_ ? model_->colors.desktop : QColor(Qt::white));
  if (model_) {
    QPainter p(&image);
    layout_ = chart::ChartRenderer::Render(*model_, p, QRectF(QPointF(0, 0), QSizeF(size())));
  } else {
    layout_ = {};
  }
  cache_ = std::move(image);
  dirty_ = false;
}

void GraphView::paintEvent(QPaintEvent*) {
  if (dirty_ || cache_.size() != size() * devicePixelRatioF()) RenderCache();
  QPainter p(this);
  p.drawImage(QPointF(0, 0), cache_);
  if (!model_) return;

  if (dragging_) {
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.setBrush(QColor(0, 0, 255, 30));
    p.drawRect(QRect(dragStart_, dragEnd_).normalized());
  }
  if (crosshair_ && layout_.AreaAt(mouse_) >= 0) {
    p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DotLine));
    for (const QRectF& a : layout_.areas)
      p.drawLine(QPointF(mouse_.x(), a.top()), QPointF(mouse_.x(), a.bottom()));
    const QRectF& area = layout_.areas[static_cast<std::size_t>(layout_.AreaAt(mouse_))];
    p.drawLine(QPointF(area.left(), mouse_.y()), QPointF(area.right(), mouse_.y()));
    for (const chart::NearestPoint& n : nearest_) {
      p.setPen(QPen(model_->subsets[static_cast<std::size_t>(n.subset)].color, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(n.position, 4, 4);
    }
  }
  const char* names[2] = {"A", "B"};
  for (int i = 0; i < 2; ++i) {
    const Cursor& c = cursors_[i];
    if (!c.set || c.subset < 0 || c.subset >= static_cast<int>(model_->subsets.size())) continue;
    const int axis = model_->subsets[static_cast<std::size_t>(c.subset)].yAxis;
    const QPointF at = layout_.ToLayout(axis, c.x, c.y);
    const QColor colour = CursorColor(i);
    // A cursor that a zoom has moved out of view keeps its values in the read-out; on screen
    // nothing of it may spill over the axes, numbers or titles.
    p.save();
    p.setPen(QPen(colour, 1, Qt::DashLine));
    for (const QRectF& a : layout_.areas)
      if (at.x() >= a.left() && at.x() <= a.right())
        p.drawLine(QPointF(at.x(), a.top()), QPointF(at.x(), a.bottom()));
    const QRectF area = CursorArea(axis);
    if (area.contains(at)) {
      p.setClipRect(area);
      p.setPen(QPen(colour, 1.5));
      p.drawLine(at + QPointF(-5, 0), at + QPointF(5, 0));
      p.drawLine(at + QPointF(0, -5), at + QPointF(0, 5));
      p.drawText(at + QPointF(4, -4), QString::fromLatin1(names[i]));
    }
    p.restore();
  }
}

QRectF GraphView::CursorArea(int yAxis) const {
  if (!model_ || layout_.areas.empty()) return {};
  std::size_t area = 0;
  if (yAxis >= 0 && yAxis < static_cast<int>(model_->yAxes.size()))
    area = static_cast<std::size_t>(std::max(0, model_->yAxes[static_cast<std::size_t>(yAxis)].area));
  return layout_.areas[std::min(area, layout_.areas.size() - 1)];
}

bool GraphView::CursorInView(int which) const {
  const Cursor& c = cursors_[which & 1];
  if (!model_ || !c.set || c.subset < 0 || c.subset >= static_cast<int>(model_->subsets.size())) return false;
  const int axis = model_->subsets[static_cast<std::size_t>(c.subset)].yAxis;
  return CursorArea(axis).contains(layout_.ToLayout(axis, c.x, c.y));
}

void GraphView::resizeEvent(QResizeEvent* event) {
  dirty_ = true;
  QWidget::resizeEvent(event);
}

QString GraphView::FormatX(double x) const {
  if (!model_) return Number(x);
  switch (model_->xAxis.kind) {
    case chart::AxisKind::Date:
      return DateText(x);
    case chart::AxisKind::Probability:
      return Number(50.0 * std::erfc(-x / std::sqrt(2.0))) + QStringLiteral(" %");
    default:
      return Number(x);
  }
}

QString GraphView::FormatY(int, double y) const {
  return Number(y);
}

QString GraphView::ReadoutAt(QPoint position) {
  mouse_ = position;
  nearest_.clear();
  readout_.clear();
  if (!model_) return readout_;
  const chart::ChartLayout& l = chartLayout();
  if (l.AreaAt(position) < 0) return readout_;
  nearest_ = chart::ChartRenderer::Nearest(*model_, l, position);
  QStringList lines;
  for (const chart::NearestPoint& n : nearest_) {
    const chart::Subset& s = model_->subsets[static_cast<std::size_t>(n.subset)];
    const QString name = s.legend.isEmpty() ? QStringLiteral("Curve %1").arg(n.subset + 1) : s.legend;
    lines << QStringLiteral("%1: X = %2, Y = %3").arg(name, FormatX(n.x), FormatY(n.subset, n.y));
  }
  readout_ = lines.join(QStringLiteral("   "));  // one status line however many curves
  return readout_;
}

bool GraphView::PlaceCursor(int which, QPoint position) {
  if (!model_) return false;
  const chart::ChartLayout& l = chartLayout();
  if (l.AreaAt(position) < 0) return false;
  // The curve whose nearest point is closest to the mouse on screen.
  const std::vector<chart::NearestPoint> points = chart::ChartRenderer::Nearest(*model_, l, position);
  const chart::NearestPoint* best = nullptr;
  double bestDistance = 0;
  for (const chart::NearestPoint& n : points) {
    const double d = std::hypot(n.position.x() - position.x(), n.position.y() - position.y());
    if (!best || d < bestDistance) best = &n, bestDistance = d;
  }
  if (!best) return false;
  cursors_[which & 1] = {true, best->subset, best->index, best->x, best->y};
  activeCursor_ = which & 1;
  update();
  emit cursorsChanged(CursorText());
  return true;
}

void GraphView::ClearCursors() {
  cursors_[0] = cursors_[1] = {};
  update();
  emit cursorsChanged(QString());
}

double GraphView::DeltaXSeconds(double dx) const {
  // Date axes count days; differences read better in seconds.
  return model_ && model_->xAxis.kind == chart::AxisKind::Date ? dx * 86400.0 : dx;
}

QString GraphView::CursorText() const {
  const Cursor &a = cursors_[0], &b = cursors_[1];
  QStringList parts;
  if (a.set) parts << QStringLiteral("A: X = %1, Y = %2").arg(FormatX(a.x), FormatY(a.subset, a.y));
  if (b.set) parts << QStringLiteral("B: X = %1, Y = %2").arg(FormatX(b.x), FormatY(b.subset, b.y));
  if (a.set && b.set) {
    const bool date = model_ && model_->xAxis.kind == chart::AxisKind::Date;
    const double dx = DeltaXSeconds(b.x - a.x);
    const QString unit = date ? QStringLiteral(" s") : QString();
    QString inverse =
        dx != 0 ? Number(1.0 / dx) + (date ? QStringLiteral(" 1/s") : QString()) : QStringLiteral("-");
    parts
        << QStringLiteral("dX = %1%2, dY = %3, 1/dX = %4").arg(Number(dx), unit, Number(b.y - a.y), inverse);
  }
  return parts.join(QStringLiteral("   "));
}

void GraphView::SetCrosshair(bool on) {
  crosshair_ = on;
  dragging_ = false;
  if (on) {
    setCursor(Qt::CrossCursor);
    setFocus();
  } else {
    unsetCursor();
    nearest_.clear();
    readout_.clear();
    emit readoutChanged(QString());
  }
  update();
}

void GraphView::mousePressEvent(QMouseEvent* event) {
  emit activated();
  const QPoint pos = event->position().toPoint();
  if (crosshair_ && event->button() != Qt::MiddleButton) {
    const bool b = event->button() == Qt::RightButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (event->button() == Qt::LeftButton || b) PlaceCursor(b ? 1 : 0, pos);
    return;
  }
  const bool pan = event->button() == Qt::MiddleButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
  if (!zoomAllowed_ || !model_ || chartLayout().AreaAt(pos) < 0) return;
  if (pan) {
    panning_ = true;
    panMoved_ = false;
    panAxis_ = FirstAxisOfArea(chartLayout().AreaAt(pos));
    panLast_ = pos;
    setCursor(Qt::ClosedHandCursor);
  } else if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    dragStart_ = dragEnd_ = pos;
  }
}

int GraphView::FirstAxisOfArea(int area) const {
  if (!model_) return 0;
  for (std::size_t i = 0; i < model_->yAxes.size(); ++i)
    if (model_->yAxes[i].area == area) return static_cast<int>(i);
  return 0;
}

void GraphView::wheelEvent(QWheelEvent* event) {
  const QPoint pos = event->position().toPoint();
  const double notches = event->angleDelta().y() / 120.0;
  if (!zoomAllowed_ || !model_ || notches == 0) return QWidget::wheelEvent(event);
  const chart::ChartLayout& l = chartLayout();
  const int area = l.AreaAt(pos);
  if (area < 0) return QWidget::wheelEvent(event);
  event->accept();
  const double factor = std::pow(kWheelStep, notches);  // away from the user: in
  const bool yZoom = (event->modifiers() & Qt::ControlModifier) != 0;
  const int axis = yZoom ? FirstAxisOfArea(area) : -1;
  if (yZoom && axis >= static_cast<int>(l.y.size())) return;
  const bool newStep = axis != wheelAxis_ || !wheelTurn_.isValid() || wheelTurn_.elapsed() > kWheelTurnMs;
  wheelAxis_ = axis;
  wheelTurn_.start();
  const double at = yZoom ? l.YValueAt(axis, pos.y()) : l.XValueAt(pos.x());
  emit wheelZoomRequested(at, factor, axis, newStep);
}

void GraphView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (panning_) {
    // Fractions of the plot's width and height: the model pans linear, log and date axes alike.
    const chart::ChartLayout& l = chartLayout();
    const double w = l.x.to - l.x.from;
    const std::size_t axis = static_cast<std::size_t>(panAxis_);
    const double h = axis < l.y.size() ? l.y[axis].to - l.y[axis].from : 0;
    const double dx = w != 0 ? -(pos.x() - panLast_.x()) / w : 0;
    const double dy = h != 0 ? -(pos.y() - panLast_.y()) / h : 0;
    panLast_ = pos;
    if (dx != 0 || dy != 0) {
      emit panRequested(dx, dy, panAxis_, !panMoved_);
      panMoved_ = true;
    }
  } else if (dragging_) {
    dragEnd_ = pos;
    update();
  } else if (crosshair_) {
    emit readoutChanged(ReadoutAt(pos));
    update();
  }
}

void GraphView::mouseReleaseEvent(QMouseEvent* event) {
  if (panning_) {
    if (event->buttons() & (Qt::MiddleButton | Qt::LeftButton)) return;
    panning_ = false;
    if (crosshair_)
      setCursor(Qt::CrossCursor);
    else
      unsetCursor();
    return;
  }
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  dragEnd_ = event->position().toPoint();
  update();
  // Between the two mouse positions exactly (a QRect would reach one pixel further).
  const QRectF r = QRectF(QPointF(dragStart_), QPointF(dragEnd_)).normalized();
  // A click or a sliver is not a zoom.
  if (r.width() < kMinZoomPixels || r.height() < kMinZoomPixels || !model_) return;
  chart::ZoomRanges z = chart::ChartRenderer::ZoomRect(*model_, chartLayout(), r);
  if (z.area >= 0 && z.xMax > z.xMin) emit zoomRequested(z);
}

void GraphView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (dragging_) {
      dragging_ = false;
      update();
    } else {
      ClearCursors();
    }
    return;
  }
  if (event->key() == Qt::Key_Backspace) {
    emit zoomHistoryRequested((event->modifiers() & Qt::ShiftModifier) != 0);
    return;
  }
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if ((mods == Qt::NoModifier || mods == Qt::ShiftModifier) &&
      MoveCursorByKey(event->key(), mods == Qt::ShiftModifier, event->isAutoRepeat()))
    return;
  QWidget::keyPressEvent(event);
}

namespace {

// The points of a subset as the cursor steps over them: nulls, and X at or below zero on a log
// axis, are not drawn and so not stood on.
CursorSamples CursorSamplesOf(const chart::SeriesData& d, bool logX, bool sortable) {
  CursorSamples s;
  s.size = d.Size();
  s.x = [&d](std::size_t i) { return d.X(i); };
  s.skip = [&d, logX](std::size_t i) { return d.IsNull(i) || (logX && !(d.X(i) > 0)); };
  s.sorted = sortable && d.IsMonotonic();
  return s;
}

}  // namespace

// Home and End go to the ends of the whole curve, not of the part in view: a zoomed view then
// follows the cursor there, which is how the start or the end of a record is reached at once.
bool GraphView::MoveCursorByKey(int key, bool shift, bool autoRepeat) {
  CursorMove move;
  switch (key) {
    case Qt::Key_Left:
      move.steps = shift ? -kCursorBigStep : -1;
      break;
    case Qt::Key_Right:
      move.steps = shift ? kCursorBigStep : 1;
      break;
    case Qt::Key_Home:
      move.to = CursorMove::First;
      break;
    case Qt::Key_End:
      move.to = CursorMove::Last;
      break;
    default:
      return false;
  }
  if (!model_ || model_->kind == chart::ChartKind::Bar3D) return false;
  const bool logX = model_->xAxis.kind == chart::AxisKind::Log;
  const bool xy = model_->kind == chart::ChartKind::XY;
  const int subsets = static_cast<int>(model_->subsets.size());
  auto dataOf = [&](int subset) -> const chart::SeriesData* {
    return subset >= 0 && subset < subsets ? model_->subsets[static_cast<std::size_t>(subset)].data.get()
                                           : nullptr;
  };

  int which = activeCursor_;
  Cursor& active = cursors_[which];
  int subset = -1;
  std::size_t index = kNoSample;
  if (active.set && dataOf(active.subset)) {
    subset = active.subset;
    const chart::SeriesData& d = *dataOf(subset);
    const CursorSamples samples = CursorSamplesOf(d, logX, xy);
    // The same sample if the chart still holds it, else the one nearest the cursor's X (a rebuilt
    // chart may hold other points).
    std::size_t from = active.index;
    if (from >= d.Size() || d.X(from) != active.x) from = NearestSample(samples, active.x);
    index = MoveCursor(samples, from, move);
  } else {
    // No cursor yet: A on the first curve that has a sample, at the centre of the view (or at
    // the curve's end for Home and End). A polar chart has no X in the middle: its first sample.
    which = 0;
    if (!xy && move.to == CursorMove::Step) move = {0, CursorMove::First};
    const chart::ChartLayout& l = chartLayout();
    if (l.areas.empty()) return true;
    const double centre = l.XValueAt(l.areas.front().center().x());
    for (int si = 0; si < subsets && index == kNoSample; ++si) {
      const chart::SeriesData* d = dataOf(si);
      if (!d) continue;
      const CursorSamples samples = CursorSamplesOf(*d, logX, xy);
      index = move.to == CursorMove::Step ? NearestSample(samples, centre) : MoveCursor(samples, 0, move);
      subset = si;
    }
  }
  if (index == kNoSample) return true;  // nothing to stand on; the key is still ours
  const chart::SeriesData& d = *dataOf(subset);
  cursors_[which] = {true, subset, index, d.X(index), static_cast<double>(d.Y(index))};
  activeCursor_ = which;
  update();
  emit cursorsChanged(CursorText());
  emit followRequested(d.X(index), !autoRepeat);
  return true;
}

void GraphView::focusInEvent(QFocusEvent* event) {
  emit activated();
  QWidget::focusInEvent(event);
}

void GraphView::leaveEvent(QEvent* event) {
  if (crosshair_) {
    mouse_ = {-1, -1};
    nearest_.clear();
    update();
  }
  QWidget::leaveEvent(event);
}

}  // namespace vesk
