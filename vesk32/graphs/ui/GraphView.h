#pragma once
// The widget that shows one chart: paints it through ChartRenderer (cached, redrawn at most
// every few tens of milliseconds however often the model changes), lets the user drag a zoom
// rectangle, and in crosshair mode reads the nearest point of each curve and places the two
// measuring cursors A (left button) and B (right button, or Shift with the left one). The wheel
// zooms X around the mouse (Ctrl: Y of the pane under it), the middle button or Shift with the
// left one pans, Backspace and Shift+Backspace step back and forward through the zooms.
// Left and Right move the cursor placed last one sample of its curve (Shift: ten), Home and End
// to the curve's first and last sample; the first such key places cursor A at the centre.
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

#include "vesk32/graphs/chart/ChartModel.h"
#include "vesk32/graphs/chart/ChartRenderer.h"

namespace vesk {

class GraphView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRedrawDelayMs = 30;
  static constexpr int kMinZoomPixels = 4;
  // One wheel notch zooms in to this share of the range (backwards: out by its inverse).
  static constexpr double kWheelStep = 0.8;
  // Notches closer together than this on one axis are one turn: one step of the zoom history.
  static constexpr int kWheelTurnMs = 400;

  struct Cursor {
    bool set = false;
    int subset = -1;
    std::size_t index = 0;  // the sample of the subset it reads
    double x = 0, y = 0;    // axis units of the chart
  };

  explicit GraphView(QWidget* parent = nullptr);

  // The chart to show (shared: the window keeps it for printing and export too).
  void SetModel(std::shared_ptr<const chart::ChartModel> model);
  const chart::ChartModel* model() const { return model_.get(); }
  // Where the last paint put everything (widget pixels).
  const chart::ChartLayout& chartLayout();

  void SetCrosshair(bool on);
  bool Crosshair() const { return crosshair_; }
  // Zooming by mouse may be switched off (polar and 3-D charts).
  void SetZoomAllowed(bool on) { zoomAllowed_ = on; }

  // Crosshair read-out at a widget point: one line per curve with X and Y in display units.
  QString ReadoutAt(QPoint position);
  QString Readout() const { return readout_; }
  // Places a cursor at the point of a curve nearest `position` (A: 0, B: 1).
  bool PlaceCursor(int which, QPoint position);
  const Cursor& cursor(int which) const { return cursors_[which & 1]; }
  // The cursor the arrow keys move: the one placed last (A: 0, B: 1).
  int activeCursor() const { return activeCursor_; }
  void ClearCursors();
  // Whether the cursor lies inside its plot area as last drawn (a zoom may leave it outside).
  bool CursorInView(int which) const;
  static QColor CursorColor(int which) { return which == 0 ? QColor(0, 130, 0) : QColor(180, 0, 180); }
  // "A (Va): 5 ms, 1 kV    B (Va): ...    dX = 20 ms, 1/dX = 50 Hz, dY = ..." or empty when no
  // cursor is set.
  QString CursorText() const;
  // X or Y of the chart as the user reads it, with units (dates as date and time, probability as
  // percent, spectra with harmonic order and share of the fundamental).
  QString FormatX(double x) const;
  QString FormatY(int subset, double y) const;
  // X and the Y of each axis under a widget point with their units; empty outside the plots.
  QString PointerAt(QPoint position);

  // Requests a redraw of the chart (throttled).
  void ScheduleRedraw();
  // Renders now (tests and grabs).
  void RedrawNow();

 signals:
  void zoomRequested(const vesk::chart::ZoomRanges& ranges);
  // The wheel: `at` in axis units, yAxis -1 for X.
  void wheelZoomRequested(double at, double factor, int yAxis, bool newStep);
  // A pan by fractions of the visible ranges; the first move of a drag has newStep set.
  void panRequested(double dx, double dy, int yAxis, bool newStep);
  void zoomHistoryRequested(bool forward);
  // A cursor moved by a key to `x` (axis units): the view should keep it in sight. newStep is
  // false while the key is held down.
  void followRequested(double x, bool newStep);
  void readoutChanged(const QString& text);
  // X/Y under the mouse (any mode); empty when the mouse leaves the plots.
  void pointerChanged(const QString& text);
  void cursorsChanged(const QString& text);
  void activated();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void RenderCache();
  const ReadoutCurve& ReadoutOf(int subset) const;
  QRectF CursorArea(int yAxis) const;
  int FirstAxisOfArea(int area) const;
  bool MoveCursorByKey(int key, bool shift, bool autoRepeat);

  std::shared_ptr<const chart::ChartModel> model_;
  chart::ChartLayout layout_;
  QImage cache_;
  bool dirty_ = true;
  QTimer redrawTimer_;

  bool crosshair_ = false;
  bool zoomAllowed_ = true;
  bool dragging_ = false;
  QPoint dragStart_, dragEnd_;
  bool panning_ = false, panMoved_ = false;
  int panAxis_ = 0;
  QPoint panLast_;
  QElapsedTimer wheelTurn_;
  int wheelAxis_ = -2;  // axis of the last notch (-1: X)
  QPoint mouse_{-1, -1};
  std::vector<chart::NearestPoint> nearest_;
  QString readout_;
  Cursor cursors_[2];
  int activeCursor_ = 0;
};

}  // namespace vesk
