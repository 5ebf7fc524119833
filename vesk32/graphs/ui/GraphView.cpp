/*
 * Implements the chart widget. The model is rendered through ChartRenderer into an image cache,
 * and paintEvent copies that image and draws the zoom rectangle, crosshair and A/B cursors over
 * it. Model changes only mark the cache dirty and start a single-shot timer, so a burst of changes
 * costs one repaint. chartLayout() re-renders on demand, so mouse handlers always map pixels with
 * the current geometry. The model is const: mouse, wheel and key handlers do not change ranges
 * themselves but emit zoom, pan, history and follow requests. Cursors hold a subset, a sample
 * index and axis values, so they outlive a model swap.
 */
#include "vesk32/graphs/ui/GraphView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "vesk32/graphs/CursorStep.h"
#include "vesk32/graphs/ReadoutFormat.h"

namespace vesk {
namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

GraphView::GraphView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the chart covers the whole widget
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setMinimumSize(120, 90);
  // ScheduleRedraw starts this timer only when it is idle, so many calls within kRedrawDelayMs end
  // in a single update().
  redrawTimer_.setSingleShot(true);
  redrawTimer_.setInterval(kRedrawDelayMs);
  connect(&redrawTimer_, &QTimer::timeout, this, [this] { update(); });
}

void GraphView::SetModel(std::shared_ptr<const chart::ChartModel> model) {
  model_ = std::move(model);
  // The nearest points hold subset indices and pixel positions of the old chart, so they cannot be
  // drawn on the new one.
  nearest_.clear();
  // Cursors keep their values: a rescale moves them on screen, it does not lose them.
  ScheduleRedraw();
}

void GraphView::ScheduleRedraw() {
  dirty_ = true;
  // A running timer is left alone rather than restarted. A steady stream of changes therefore
  // still redraws every 30 ms instead of being postponed indefinitely.
  if (!redrawTimer_.isActive()) redrawTimer_.start();
}

void GraphView::RedrawNow() {
  dirty_ = true;
  // Renders and paints at once, bypassing the timer.
  RenderCache();
  repaint();
}

const chart::ChartLayout& GraphView::chartLayout() {
  // Re-renders when the cache is dirty or its pixel size no longer matches the widget. For
  // example, a 400x300 widget at ratio 1.5 needs a 600x450 image. The returned layout then always
  // matches the current geometry, even before the next paint.
  if (dirty_ || cache_.size() != size() * devicePixelRatioF()) RenderCache();
  return layout_;
}

void GraphView::RenderCache() {
  const qreal ratio = devicePixelRatioF();
  // The image holds device pixels, but with its pixel ratio set the renderer paints in logical
  // coordinates over size().
  QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(model_ ? model_->colors.desktop : QColor(Qt::white));
  if (model_) {
    QPainter p(&image);
    // The painter is scoped to this block, so it has finished with the image before the image is
    // moved into cache_.
    layout_ = chart::ChartRenderer::Render(*model_, p, QRectF(QPointF(0, 0), QSizeF(size())));
  } else {
    // With no model the layout has no areas, so mouse handling finds no plot under the pointer.
    layout_ = {};
  }
  cache_ = std::move(image);
  dirty_ = false;
}

void GraphView::paintEvent(QPaintEvent*) {
  // resizeEvent only sets dirty_, so a resized widget is re-rendered here.
  if (dirty_ || cache_.size() != size() * devicePixelRatioF()) RenderCache();
  QPainter p(this);
  p.drawImage(QPointF(0, 0), cache_);
  if (!model_) return;

  if (dragging_) {
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.setBrush(QColor(0, 0, 255, 30));
    p.drawRect(QRect(dragStart_, dragEnd_).normalized());
  }
  // The vertical line crosses every area because the areas share X; the horizontal line stays in
  // the area under the mouse. leaveEvent sets mouse_ to (-1, -1), which keeps this overlay from
  // being drawn.
  if (crosshair_ && layout_.AreaAt(mouse_) >= 0) {
    p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DotLine));
    for (const QRectF& a : layout_.areas)
      p.drawLine(QPointF(mouse_.x(), a.top()), QPointF(mouse_.x(), a.bottom()));
    const QRectF& area = layout_.areas[static_cast<std::size_t>(layout_.AreaAt(mouse_))];
    p.drawLine(QPointF(area.left(), mouse_.y()), QPointF(area.right(), mouse_.y()));
    for (const chart::NearestPoint& n : nearest_) {
      // A ring of radius 4 in the curve's own colour marks each nearest point.
      p.setPen(QPen(model_->subsets[static_cast<std::size_t>(n.subset)].color, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(n.position, 4, 4);
    }
  }
  const char* names[2] = {"A", "B"};
  for (int i = 0; i < 2; ++i) {
    const Cursor& c = cursors_[i];
    // Skips a cursor that is unset, or whose subset no longer exists after a new model arrived.
    if (!c.set || c.subset < 0 || c.subset >= static_cast<int>(model_->subsets.size())) continue;
    const int axis = model_->subsets[static_cast<std::size_t>(c.subset)].yAxis;
    // Maps the cursor's axis values to widget pixels through the Y axis of its own curve.
    const QPointF at = layout_.ToLayout(axis, c.x, c.y);
    const QColor colour = CursorColor(i);
    // A cursor that a zoom has moved out of view keeps its values in the read-out; on screen
    // nothing of it may spill over the axes, numbers or titles.
    p.save();
    p.setPen(QPen(colour, 1, Qt::DashLine));
    // The line is drawn only in areas whose horizontal span contains the cursor's X, so a cursor
    // zoomed out sideways draws no line.
    for (const QRectF& a : layout_.areas)
      if (at.x() >= a.left() && at.x() <= a.right())
        p.drawLine(QPointF(at.x(), a.top()), QPointF(at.x(), a.bottom()));
    const QRectF area = CursorArea(axis);
    if (area.contains(at)) {
      // The cross and the letter are clipped to the area of the cursor's axis, so the label cannot
      // spill past its edge.
      p.setClipRect(area);
      p.setPen(QPen(colour, 1.5));
      p.drawLine(at + QPointF(-5, 0), at + QPointF(5, 0));
      p.drawLine(at + QPointF(0, -5), at + QPointF(0, 5));
      p.drawText(at + QPointF(4, -4), QString::fromLatin1(names[i]));
    }
    // Restoring clears the clip and pen before the next cursor is drawn.
    p.restore();
  }
}

// Returns the plot area of a Y axis. An unknown axis or a negative area falls back to area 0, and
// an index past the last area is clamped: axis area 3 with two areas gives areas[1]. Returns an
// empty rect when there is no model or no area.
QRectF GraphView::CursorArea(int yAxis) const {
  if (!model_ || layout_.areas.empty()) return {};
  std::size_t area = 0;
  if (yAxis >= 0 && yAxis < static_cast<int>(model_->yAxes.size()))
    area = static_cast<std::size_t>(std::max(0, model_->yAxes[static_cast<std::size_t>(yAxis)].area));
  return layout_.areas[std::min(area, layout_.areas.size() - 1)];
}

bool GraphView::CursorInView(int which) const {
  // which & 1 folds any int onto cursor 0 or 1.
  const Cursor& c = cursors_[which & 1];
  if (!model_ || !c.set || c.subset < 0 || c.subset >= static_cast<int>(model_->subsets.size())) return false;
  const int axis = model_->subsets[static_cast<std::size_t>(c.subset)].yAxis;
  // Uses layout_ as last drawn without re-rendering, because this method is const.
  return CursorArea(axis).contains(layout_.ToLayout(axis, c.x, c.y));
}

void GraphView::resizeEvent(QResizeEvent* event) {
  // Rendering is deferred to the next paint or chartLayout() call.
  dirty_ = true;
  QWidget::resizeEvent(event);
}

const ReadoutCurve& GraphView::ReadoutOf(int subset) const {
  // A static empty curve gives invalid subsets a reference that stays valid.
  static const ReadoutCurve kNone;
  if (!model_ || subset < 0 || subset >= static_cast<int>(model_->subsets.size())) return kNone;
  return model_->subsets[static_cast<std::size_t>(subset)].readout;
}

QString GraphView::FormatX(double x) const {
  // X is always formatted with subset 0's readout settings.
  return Q(ReadoutFormat::X(x, ReadoutOf(0)));
}

QString GraphView::FormatY(int subset, double y) const {
  return Q(ReadoutFormat::Y(y, ReadoutOf(subset)));
}

QString GraphView::ReadoutAt(QPoint position) {
  // mouse_ and nearest_ are kept for paintEvent to draw the crosshair and rings. Outside the plots
  // both stay empty.
  mouse_ = position;
  nearest_.clear();
  readout_.clear();
  if (!model_) return readout_;
  const chart::ChartLayout& l = chartLayout();
  if (l.AreaAt(position) < 0) return readout_;
  nearest_ = chart::ChartRenderer::Nearest(*model_, l, position);
  QStringList lines;
  for (const chart::NearestPoint& n : nearest_) {
    // The curve is a copy, so naming it here leaves the model untouched. Subset 2 without a name
    // reads "Curve 3".
    ReadoutCurve curve = ReadoutOf(n.subset);
    if (curve.name.empty()) curve.name = "Curve " + std::to_string(n.subset + 1);
    lines << Q(ReadoutFormat::Point(curve, n.x, n.y));
  }
  readout_ = lines.join(QStringLiteral("   "));  // one status line however many curves
  return readout_;
}

QString GraphView::PointerAt(QPoint position) {
  if (!model_ || model_->kind != chart::ChartKind::XY) return {};
  const chart::ChartLayout& l = chartLayout();
  const int area = l.AreaAt(position);
  if (area < 0) return {};
  // Each Y axis of the pane under the mouse, in the unit its curves share (none when they differ).
  std::vector<double> ys;
  std::vector<ReadoutUnit> units;
  // Stops at the smaller of the model's and the layout's axis counts.
  for (std::size_t a = 0; a < model_->yAxes.size() && a < l.y.size(); ++a) {
    if (model_->yAxes[a].area != area) continue;
    std::optional<ReadoutUnit> unit;
    bool shared = true;
    for (const chart::Subset& s : model_->subsets) {
      if (s.yAxis != static_cast<int>(a)) continue;
      if (!unit) unit = s.readout.y;
      // Axes whose curves are all in V keep V; curves in V and A clear shared, and the axis gets
      // an empty unit.
      shared = shared && *unit == s.readout.y;
    }
    ys.push_back(l.YValueAt(static_cast<int>(a), position.y()));
    // An empty ReadoutUnit is also used for an axis without curves.
    units.push_back(unit && shared ? *unit : ReadoutUnit{});
  }
  return Q(ReadoutFormat::Pointer(l.XValueAt(position.x()), ReadoutOf(0), ys, units));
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
    // The strict comparison keeps the first of several equally near points.
    if (!best || d < bestDistance) best = &n, bestDistance = d;
  }
  if (!best) return false;
  // The stored sample index and axis values let the cursor be found again after the chart is
  // rebuilt.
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

QString GraphView::CursorText() const {
  auto point = [this](const Cursor& c) {
    // An unset cursor becomes an empty ReadoutPoint.
    return c.set ? ReadoutPoint{&ReadoutOf(c.subset), c.x, c.y} : ReadoutPoint{};
  };
  return Q(ReadoutFormat::Cursors(point(cursors_[0]), point(cursors_[1])));
}

void GraphView::SetCrosshair(bool on) {
  crosshair_ = on;
  // Switching modes abandons any zoom drag in progress.
  dragging_ = false;
  if (on) {
    setCursor(Qt::CrossCursor);
    // Focus lets the arrow keys reach MoveCursorByKey.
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
  // In crosshair mode, left places A, and right or Shift+left places B. The press is consumed, so
  // no zoom drag starts. The middle button falls through and pans.
  if (crosshair_ && event->button() != Qt::MiddleButton) {
    const bool b = event->button() == Qt::RightButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (event->button() == Qt::LeftButton || b) PlaceCursor(b ? 1 : 0, pos);
    return;
  }
  const bool pan = event->button() == Qt::MiddleButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
  // With zooming off, no model, or a press outside the plots, neither a pan nor a drag starts.
  if (!zoomAllowed_ || !model_ || chartLayout().AreaAt(pos) < 0) return;
  if (pan) {
    panning_ = true;
    panMoved_ = false;
    // The pan moves the first Y axis of the pane under the press.
    panAxis_ = FirstAxisOfArea(chartLayout().AreaAt(pos));
    panLast_ = pos;
    setCursor(Qt::ClosedHandCursor);
  } else if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    dragStart_ = dragEnd_ = pos;
  }
}

// Returns the lowest Y axis index placed in the area, or 0 when none is.
int GraphView::FirstAxisOfArea(int area) const {
  if (!model_) return 0;
  for (std::size_t i = 0; i < model_->yAxes.size(); ++i)
    if (model_->yAxes[i].area == area) return static_cast<int>(i);
  return 0;
}

void GraphView::wheelEvent(QWheelEvent* event) {
  const QPoint pos = event->position().toPoint();
  // One notch is 120 units of angleDelta. Two notches away give factor 0.8^2 = 0.64; one notch
  // back gives 1.25.
  const double notches = event->angleDelta().y() / 120.0;
  // An unused wheel event goes to the base class, so a parent can scroll.
  if (!zoomAllowed_ || !model_ || notches == 0) return QWidget::wheelEvent(event);
  const chart::ChartLayout& l = chartLayout();
  const int area = l.AreaAt(pos);
  if (area < 0) return QWidget::wheelEvent(event);
  event->accept();
  const double factor = std::pow(kWheelStep, notches);  // away from the user: in
  const bool yZoom = (event->modifiers() & Qt::ControlModifier) != 0;
  const int axis = yZoom ? FirstAxisOfArea(area) : -1;
  // A Ctrl-turn over a pane whose axis has no layout is accepted but ignored.
  if (yZoom && axis >= static_cast<int>(l.y.size())) return;
  // Notches on the same axis less than 400 ms apart form one history step. Changing axis or
  // pausing longer starts a new step.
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
    // Dragging 50 px right over a 500 px wide plot gives dx = -0.1. The sign is negative because
    // the view moves against the drag.
    const double dx = w != 0 ? -(pos.x() - panLast_.x()) / w : 0;
    const double dy = h != 0 ? -(pos.y() - panLast_.y()) / h : 0;
    panLast_ = pos;
    if (dx != 0 || dy != 0) {
      // Only the first non-zero move of a drag reports newStep, so the whole drag is one step of
      // the zoom history.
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
  // The pointer read-out is sent in every mode, including during a pan or a drag.
  emit pointerChanged(PointerAt(pos));
}

void GraphView::mouseReleaseEvent(QMouseEvent* event) {
  if (panning_) {
    // The pan ends only once neither the middle nor the left button is still held.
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
  // No zoom is requested when ZoomRect finds no area or an empty X range.
  if (z.area >= 0 && z.xMax > z.xMin) emit zoomRequested(z);
}

void GraphView::keyPressEvent(QKeyEvent* event) {
  // Escape first cancels a zoom drag; only without a drag does it clear both cursors.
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
  // The keypad flag is ignored, so keypad arrows act like the main ones. Keys with Ctrl or Alt go
  // to the base class.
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
  // The lambdas capture d by reference, so the samples are valid only while that SeriesData lives.
  // sorted is set only when the caller allows it and the data is monotonic.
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
  // Returns false only for keys it does not handle, or when there is no model or a 3-D bar chart,
  // so the base class gets them. Otherwise the key is consumed.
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
    // If the stored index is out of range or now holds a different X, the cursor moves from the
    // sample nearest its old X.
    if (from >= d.Size() || d.X(from) != active.x) from = NearestSample(samples, active.x);
    index = MoveCursor(samples, from, move);
  } else {
    // No cursor yet: A on the first curve that has a sample, at the centre of the view (or at
    // the curve's end for Home and End). A polar chart has no X in the middle: its first sample.
    which = 0;
    // On a non-XY chart, an arrow key with no cursor set starts at the first sample.
    if (!xy && move.to == CursorMove::Step) move = {0, CursorMove::First};
    const chart::ChartLayout& l = chartLayout();
    if (l.areas.empty()) return true;
    const double centre = l.XValueAt(l.areas.front().center().x());
    // The loop stops at the first subset that yields a sample, and subset is left pointing at it.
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
  // The cursor takes the sample's values, so it sits exactly on the curve.
  cursors_[which] = {true, subset, index, d.X(index), static_cast<double>(d.Y(index))};
  activeCursor_ = which;
  update();
  emit cursorsChanged(CursorText());
  // An auto-repeated key sends newStep false, so holding a key extends one step of the view's
  // history.
  emit followRequested(d.X(index), !autoRepeat);
  return true;
}

// Gaining focus counts as activation, like a mouse press.
void GraphView::focusInEvent(QFocusEvent* event) {
  emit activated();
  QWidget::focusInEvent(event);
}

void GraphView::leaveEvent(QEvent* event) {
  emit pointerChanged(QString());
  if (crosshair_) {
    // Moving mouse_ off the widget stops the crosshair from being drawn.
    mouse_ = {-1, -1};
    nearest_.clear();
    update();
  }
  QWidget::leaveEvent(event);
}

}  // namespace vesk
