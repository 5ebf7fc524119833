/*
 * Wraps one owned GraphDocument in a widget that holds a GraphView above a status label, which
 * stays hidden while it has no text. The constructor forwards the view's zoom, pan, follow and
 * history signals to the document and subscribes to the document's hints. OnHint rebuilds the
 * shared chart model or retitles or closes the window, and emits zoomHistoryChanged when back or
 * forward availability flips. The frame's invokable methods take curve pointers packed as quintptr
 * in a QVariantList and report whether this window shows any of them. Copy, export and print all
 * draw the same model_ the view shows.
 */
#include "vesk32/graphs/ui/GraphWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "vesk32/graphs/chart/ChartExport.h"
#include "vesk32/graphs/chart/ChartRenderer.h"
#include "vesk32/graphs/chart/GraphChartBuilder.h"
#include "vesk32/graphs/ui/GraphView.h"
#include "vesk32/stack/StackObject.h"

namespace vesk {
namespace {

// Each QVariant carries a StackObject pointer as a quintptr; any_of stops at the first curve the
// document uses, and an empty list gives false.
bool ShowsAny(const GraphDocument& doc, const QVariantList& curves) {
  return std::any_of(curves.begin(), curves.end(), [&](const QVariant& v) {
    return doc.UsesCurve(reinterpret_cast<const StackObject*>(v.value<quintptr>()));
  });
}

}  // namespace

GraphWindow::GraphWindow(std::unique_ptr<GraphDocument> document, QWidget* parent)
    : QWidget(parent), document_(std::move(document)) {
  setProperty("veskKind", QStringLiteral("graph"));
  // Closing deletes the widget, so the destructor runs and detaches from the document.
  setAttribute(Qt::WA_DeleteOnClose);
  view_ = new GraphView(this);
  view_->setObjectName(QStringLiteral("graphView"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("graphStatus"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Read-outs of several curves are long: they wrap rather than lose their ends.
  status_->setWordWrap(true);
  status_->setContentsMargins(4, 2, 4, 2);
  status_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Stretch 1 gives the view all the spare height, while the status line keeps its natural height.
  layout->addWidget(view_, 1);
  layout->addWidget(status_);
  resize(640, 440);

  // A drag-zoom copies the chart's X range and each Y axis range into a GraphZoom for the
  // document.
  connect(view_, &GraphView::zoomRequested, this, [this](const chart::ZoomRanges& z) {
    GraphZoom zoom;
    zoom.xMin = z.xMin;
    zoom.xMax = z.xMax;
    for (const chart::ZoomRanges::Y& y : z.y) zoom.y.push_back({y.axis, y.min, y.max});
    document_->Zoom(zoom);
  });
  connect(view_, &GraphView::wheelZoomRequested, this,
          [this](double at, double factor, int yAxis, bool newStep) {
            // A negative yAxis means the wheel acted on the X axis; max(0, yAxis) keeps the index
            // non-negative. For example, yAxis -1 gives ZoomAxis::X with index 0.
            document_->ZoomAt(at, factor, yAxis < 0 ? ZoomAxis::X : ZoomAxis::Y, std::max(0, yAxis), newStep);
          });
  connect(view_, &GraphView::panRequested, this,
          [this](double dx, double dy, int yAxis, bool newStep) { document_->Pan(dx, dy, yAxis, newStep); });
  connect(view_, &GraphView::zoomHistoryRequested, this, [this](bool forward) {
    if (forward)
      document_->ZoomForward();
    else
      document_->ZoomBack();
  });
  connect(view_, &GraphView::followRequested, this,
          [this](double x, bool newStep) { document_->FollowX(x, newStep); });
  connect(view_, &GraphView::readoutChanged, this, [this](const QString& t) {
    readout_ = t;
    UpdateStatus();
  });
  // The pointer text is relayed signal-to-signal for the main window's status bar.
  connect(view_, &GraphView::pointerChanged, this, &GraphWindow::pointerReadout);
  connect(view_, &GraphView::cursorsChanged, this, [this](const QString& t) {
    cursors_ = t;
    UpdateStatus();
  });
  connect(view_, &GraphView::activated, this, [this] {
    // Clicking the chart makes this the active document window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub) sub->mdiArea()->setActiveSubWindow(sub);
  });

  // The listener id is kept so that the destructor can unsubscribe.
  listener_ = document_->AddListener([this](GraphHint h) { OnHint(h); });
  setWindowTitle(QString::fromStdString(document_->WindowTitle()));
  // The first Rebuild has no previous model, so the chart is built in full.
  Rebuild();
  view_->SetCrosshair(document_->CrosshairMode());
}

GraphWindow::~GraphWindow() {
  // Unsubscribing first means no hint issued afterwards calls OnHint on a window that is being
  // destroyed.
  document_->RemoveListener(listener_);
  document_->ReleaseCurves();
}

void GraphWindow::Rebuild() {
  // Zoom and pan keep the samples: only the axes are built again, so a wheel notch on a huge
  // record costs a redraw through the pyramid rather than a copy of every sample.
  model_ = std::make_shared<chart::ChartModel>(chart::UpdateChart(*document_, model_.get(), &modelSamples_));
  // Zoom gestures are only offered on XY charts.
  view_->SetZoomAllowed(model_->kind == chart::ChartKind::XY);
  view_->SetModel(model_);
}

void GraphWindow::OnHint(GraphHint hint) {
  // The cached flags make zoomHistoryChanged fire only on a real change. The check runs for every
  // hint, including CloseRequested.
  if (canZoomBack() != couldZoomBack_ || canZoomForward() != couldZoomForward_) {
    couldZoomBack_ = canZoomBack();
    couldZoomForward_ = canZoomForward();
    emit zoomHistoryChanged();
  }
  switch (hint) {
    case GraphHint::CloseRequested:
      // The curves are already released; close once the stack's call has returned.
      if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        QTimer::singleShot(0, sub, &QMdiSubWindow::close);
      else
        QTimer::singleShot(0, this, &QWidget::close);
      return;
    case GraphHint::CrosshairToggled:
      view_->SetCrosshair(document_->CrosshairMode());
      // Turning the crosshair off clears the old read-out so it does not linger in the status
      // line.
      if (!document_->CrosshairMode()) readout_.clear();
      UpdateStatus();
      return;
    case GraphHint::NewChart:
    case GraphHint::CurvesSet:
      setWindowTitle(QString::fromStdString(document_->WindowTitle()));
      // An MDI subwindow shows its own title, so the new title is copied to it.
      if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(windowTitle());
      [[fallthrough]];
    default:
      Rebuild();
      return;
  }
}

void GraphWindow::UpdateStatus() {
  QStringList parts;
  if (!readout_.isEmpty()) parts << readout_;
  if (!cursors_.isEmpty()) parts << cursors_;
  // The read-out sits above the cursors, one per line; when both are empty the label hides.
  status_->setText(parts.join(QLatin1Char('\n')));
  status_->setVisible(!parts.isEmpty());
}

bool GraphWindow::redrawIfShows(const QVariantList& curves) {
  if (!ShowsAny(*document_, curves)) return false;
  // Only a window showing one of the curves involves its document; false tells the frame that none
  // of them is shown here.
  document_->DataRefreshed();
  return true;
}

bool GraphWindow::closeIfShows(const QVariantList& curves) {
  bool shown = false;
  for (const QVariant& v : curves)
    shown = document_->CurveRemoved(reinterpret_cast<const StackObject*>(v.value<quintptr>())) || shown;
  return shown;
}

bool GraphWindow::curvesChanged(const QVariantList& curves) {
  bool shown = false;
  for (const QVariant& v : curves)
    shown = document_->CurveChanged(reinterpret_cast<const StackObject*>(v.value<quintptr>())) || shown;
  return shown;
}

QSizeF GraphWindow::ExportSizeMm() const {
  const PreferenceSettings& p = document_->Preferences();
  // A non-zero WmfInches means the two preference values are read as inches.
  return chart::ExportSizeMm(p.WmfX, p.WmfY, p.WmfInches != 0);
}

QSize GraphWindow::PngSize() const {
  const PreferenceSettings& p = document_->Preferences();
  // Each side is clamped to 16..10000 pixels. For example, a PngX of 0 becomes 16 and 20000
  // becomes 10000.
  return QSize(std::clamp(p.PngX, 16, 10000), std::clamp(p.PngY, 16, 10000));
}

void GraphWindow::CopyToClipboard() const {
  // QClipboard::setMimeData takes ownership of this object.
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("image/svg+xml"), chart::SvgBytes(*model_, ExportSizeMm()));
  const QImage image = chart::RenderImage(*model_, PngSize());
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // The PNG is encoded into memory through a QBuffer over png.
  image.save(&buffer, "PNG");
  mime->setData(QStringLiteral("image/png"), png);
  // A plain image is also offered for programs that read only image data.
  mime->setImageData(image);
  QApplication::clipboard()->setMimeData(mime);
}

bool GraphWindow::ExportPicture(const QString& path) const {
  // The suffix is lowercased so "Chart.SVG" matches. An unknown or missing extension returns false
  // without writing anything.
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("svg")) return chart::WriteSvg(*model_, path, ExportSizeMm());
  if (ext == QLatin1String("pdf")) return chart::WritePdf(*model_, path, ExportSizeMm());
  if (ext == QLatin1String("png")) return chart::WritePng(*model_, path, PngSize());
  return false;
}

// The whole chart on one page of the printer (or print preview).
bool GraphWindow::Print(QPrinter& printer) const {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // The paintable area is taken in device pixels at the printer's resolution, and rendered from
  // 0,0 at its width and height.
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  chart::ChartRenderer::Render(*model_, painter, QRectF(0, 0, page.width(), page.height()));
  // The result of end() is returned, so a failure in finishing the page reports false.
  return painter.end();
}

}  // namespace vesk
