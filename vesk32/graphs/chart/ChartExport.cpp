#include "vesk32/graphs/chart/ChartExport.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <cmath>

#include "vesk32/graphs/chart/ChartRenderer.h"

namespace vesk::chart {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kSvgDpi = 96;

QSize PixelsFor(QSizeF mm, int dpi) {
  return QSize(std::max(1, static_cast<int>(std::lround(mm.width() / kMmPerInch * dpi))),
               std::max(1, static_cast<int>(std::lround(mm.height() / kMmPerInch * dpi))));
}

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

}  // namespace

QSizeF ExportSizeMm(double width, double height, bool inches) {
  const double f = inches ? kMmPerInch : 1.0;
  return {width * f, height * f};
}

QImage RenderImage(const ChartModel& model, QSize pixels) {
  QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(model.colors.desktop);
  QPainter painter(&image);
  ChartRenderer::Render(model, painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
  painter.end();
  return image;
}

bool WritePng(const ChartModel& model, const QString& path, QSize pixels) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!RenderImage(model, pixels).save(&file, "PNG")) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

QByteArray SvgBytes(const ChartModel& model, QSizeF mm) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!WriteSvgTo(model, &buffer, mm)) return {};
  return bytes;
}

bool WriteSvg(const ChartModel& model, const QString& path, QSizeF mm) {
  // Written whole or not at all: a failed export leaves any earlier file in place.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!WriteSvgTo(model, &file, mm)) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool WritePdf(const ChartModel& model, const QString& path, QSizeF mm) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  {
    QPdfWriter pdf(&file);
    pdf.setPageSize(QPageSize(mm, QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    pdf.setResolution(300);
    pdf.setTitle(model.title);
    QPainter painter;
    if (!painter.begin(&pdf)) {
      file.cancelWriting();
      return false;
    }
    ChartRenderer::Render(model, painter, QRectF(0, 0, pdf.width(), pdf.height()));
    painter.end();
  }
  return file.commit();
}

}  // namespace vesk::chart
