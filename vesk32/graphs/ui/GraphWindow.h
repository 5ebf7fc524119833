#pragma once
// A graph window: one GraphDocument, its chart on a GraphView, and a status line with the
// crosshair read-out and the measuring cursors. It redraws on the document's update hints and
// answers the frame's questions about the curves it shows.
#include <QVariantList>
#include <QWidget>

#include <memory>

#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/chart/ChartModel.h"

class QLabel;
class QPrinter;

namespace vesk {

class GraphView;

class GraphWindow : public QWidget {
  Q_OBJECT
  // Whether Zoom Back / Zoom Forward have somewhere to go; the frame greys its commands by them.
  Q_PROPERTY(bool canZoomBack READ canZoomBack NOTIFY zoomHistoryChanged)
  Q_PROPERTY(bool canZoomForward READ canZoomForward NOTIFY zoomHistoryChanged)

 public:
  explicit GraphWindow(std::unique_ptr<GraphDocument> document, QWidget* parent = nullptr);
  ~GraphWindow() override;

  GraphDocument& document() { return *document_; }
  GraphView* view() const { return view_; }
  QLabel* statusLine() const { return status_; }
  // The chart as shown now (shared with the view; printing and export draw the same).
  std::shared_ptr<const chart::ChartModel> chartModel() const { return model_; }

  // The frame asks every child window through these (by name).
  // Redraws when the window shows any of the curves (pointers as quintptr); true when it did.
  Q_INVOKABLE bool redrawIfShows(const QVariantList& curves);
  // A shown curve is leaving the stack: the window lets go of its curves and closes.
  Q_INVOKABLE bool closeIfShows(const QVariantList& curves);
  // Units, bases or names of shown curves changed.
  Q_INVOKABLE bool curvesChanged(const QVariantList& curves);

  // Size of copies and picture exports: the preferred metafile size, and the PNG size.
  QSizeF ExportSizeMm() const;
  QSize PngSize() const;
  // Edit/Copy: the chart as SVG and PNG on the clipboard.
  void CopyToClipboard() const;
  // A picture by the file's extension (.svg, .png, .pdf); false when it could not be written.
  bool ExportPicture(const QString& path) const;
  bool Print(QPrinter& printer) const;

  bool canZoomBack() const { return document_->CanZoomBack(); }
  bool canZoomForward() const { return document_->CanZoomForward(); }

 signals:
  void zoomHistoryChanged();
  // X/Y under the mouse with units, for the main window's status bar; empty when it leaves.
  void pointerReadout(const QString& text);

 private:
  void OnHint(GraphHint hint);
  void Rebuild();
  void UpdateStatus();

  std::unique_ptr<GraphDocument> document_;
  int listener_ = 0;
  std::shared_ptr<const chart::ChartModel> model_;
  GraphDocument::SamplesKey modelSamples_;  // the document's samples model_ was built from
  GraphView* view_ = nullptr;
  QLabel* status_ = nullptr;
  QString readout_, cursors_;
  bool couldZoomBack_ = false, couldZoomForward_ = false;
};

}  // namespace vesk
