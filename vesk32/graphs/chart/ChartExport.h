#pragma once
// The chart as files and bytes: PNG, SVG (our metafile) and PDF. Every one is drawn by the same
// ChartRenderer, as is the printed page (GraphWindow::Print), so they look alike.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include "vesk32/graphs/chart/ChartModel.h"

namespace vesk::chart {

// Size of an exported picture in millimetres, from the width and height preferences given in
// inches or millimetres.
QSizeF ExportSizeMm(double width, double height, bool inches);

QImage RenderImage(const ChartModel& model, QSize pixels);
bool WritePng(const ChartModel& model, const QString& path, QSize pixels);
// SVG of the given physical size; drawn at 96 dots per inch.
QByteArray SvgBytes(const ChartModel& model, QSizeF millimetres);
bool WriteSvg(const ChartModel& model, const QString& path, QSizeF millimetres);
bool WritePdf(const ChartModel& model, const QString& path, QSizeF millimetres);

}  // namespace vesk::chart
