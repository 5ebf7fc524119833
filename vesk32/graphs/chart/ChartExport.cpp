/*
 * Turns a ChartModel into PNG, SVG or PDF. ChartRenderer::Render draws each format into an
 * in-memory buffer first, and only a complete result goes to PutFile, so a failed drawing writes
 * no file. Physical sizes in millimetres become pixels at 96 dpi for SVG and device units at 300
 * dpi for PDF; PNG takes its pixel size directly.
 */
#include "vesk32/graphs/chart/ChartExport.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <cmath>

#include "base/AtomicFile.h"

#include "vesk32/graphs/chart/ChartRenderer.h"

namespace vesk::chart {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kSvgDpi = 96;

// Rounds to the nearest pixel and keeps at least one each way. E.g. 100 mm at 96 dpi is 377.95, so
// 378 pixels.
QSize PixelsFor(QSizeF mm, int dpi) {
  return QSize(std::max(1, static_cast<int>(std::lround(mm.width() / kMmPerInch * dpi))),
               std::max(1, static_cast<int>(std::lround(mm.height() / kMmPerInch * dpi))));
}

// The view box equals the pixel size, so renderer coordinates map one to one onto SVG user units.
bool WriteSvgTo(const ChartModel& model, QIODevice* out, QSizeF mm) {
  const QSize px = PixelsFor(mm, kSvgDpi);
  QSvgGenerator svg;
  svg.setOutputDevice(out);
  svg.setResolution(kSvgDpi);
  svg.setSize(px);
  svg.setViewBox(QRect(QPoint(0, 0), px));
  svg.setTitle(model.title);
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  ChartRenderer::Render(model, painter, QRectF(QPointF(0, 0), QSizeF(px)));
  return painter.end();
}

// Pictures are drawn into memory and then written by the project's atomic file: whole or not
// at all, an earlier file kept on failure, no link followed.
bool PutFile(const QString& path, const QByteArray& bytes) {
  // The path is converted with Qt's file-name encoding; true only when open, write and commit all
  // succeed.
  AtomicFile f(QFile::encodeName(path).toStdString());
  return f.Open() && f.Write(std::string_view(bytes.constData(), std::size_t(bytes.size()))) && f.Commit();
}

}  // namespace

QSizeF ExportSizeMm(double width, double height, bool inches) {
  // Example: 4 by 3 inches gives 101.6 by 76.2 mm.
  const double f = inches ? kMmPerInch : 1.0;
  return {width * f, height * f};
}

QImage RenderImage(const ChartModel& model, QSize pixels) {
  // A zero or negative size is raised to 1 by 1. The fill gives the picture the desktop colour
  // before drawing, since a new QImage has uninitialised pixels.
  QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(model.colors.desktop);
  QPainter painter(&image);
  ChartRenderer::Render(model, painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
  // The painter is ended before the image is returned and saved.
  painter.end();
  return image;
}

bool WritePng(const ChartModel& model, const QString& path, QSize pixels) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!RenderImage(model, pixels).save(&buffer, "PNG")) return false;
  return PutFile(path, bytes);
}

QByteArray SvgBytes(const ChartModel& model, QSizeF mm) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A painting failure returns an empty array, which WriteSvg treats as failure.
  if (!WriteSvgTo(model, &buffer, mm)) return {};
  return bytes;
}

bool WriteSvg(const ChartModel& model, const QString& path, QSizeF mm) {
  const QByteArray bytes = SvgBytes(model, mm);
  if (bytes.isEmpty()) return false;
  return PutFile(path, bytes);
}

bool WritePdf(const ChartModel& model, const QString& path, QSizeF mm) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(mm, QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    pdf.setResolution(300);
    pdf.setTitle(model.title);
    QPainter painter;
    if (!painter.begin(&pdf)) return false;
    // The target is the whole page in device units at 300 dpi, with no margins.
    ChartRenderer::Render(model, painter, QRectF(0, 0, pdf.width(), pdf.height()));
    if (!painter.end()) return false;
  }
  return PutFile(path, bytes);
}

}  // namespace vesk::chart
