#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <limits>
#include <random>

#include "base/AtomicFile.h"
#include "chart/ChartScenes.h"
#include "vesk32/graphs/chart/ChartExport.h"
#include "vesk32/graphs/chart/ChartRenderer.h"

namespace vesk::chart {
namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "test_chart";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

class ChartRender : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApp(); }
};

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// A pixel of colour c drawn over white at 30 % coverage or more (antialiased edges count).
bool Near(QRgb px, const QColor& c) {
  const int d[3] = {255 - qRed(px), 255 - qGreen(px), 255 - qBlue(px)};
  const int e[3] = {255 - c.red(), 255 - c.green(), 255 - c.blue()};
  const double alpha = static_cast<double>(std::max({d[0], d[1], d[2]})) / std::max({e[0], e[1], e[2]});
  if (alpha < 0.3) return false;
  for (int k = 0; k < 3; ++k) {
    if (std::abs(d[k] - alpha * e[k]) > 40) return false;
  }
  return true;
}

// A bare chart: no texts, no grid, so only curves and axes draw.
ChartModel Bare() {
  ChartModel m;
  m.legendPosition = LegendPosition::None;
  m.xAxis.majorGrid = false;
  m.yAxes[0].axis.majorGrid = false;
  return m;
}

// Rows holding pixels of colour c in column x, as [top, bottom]; {-1, -1} when none.
std::pair<int, int> ColumnExtent(const QImage& img, int x, const QColor& c, int y0, int y1) {
  int top = -1, bottom = -1;
  for (int y = y0; y <= y1; ++y) {
    if (!Near(img.pixel(x, y), c)) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  return {top, bottom};
}

TEST_F(ChartRender, LineSitsAtItsValueWithGapAndTrigger) {
  // The same flat line with a null stretch, as even samples and as explicit points.
  for (bool uniform : {true, false}) {
    SCOPED_TRACE(uniform ? "uniform" : "points");
    ChartModel m = Bare();
    m.xAxis.min = 0;
    m.xAxis.max = 1;
    m.yAxes[0].axis.min = 0;
    m.yAxes[0].axis.max = 1;
    std::vector<double> x, y;
    for (int i = 0; i <= 100; ++i) {
      x.push_back(i / 100.0);
      y.push_back(i >= 40 && i <= 60 ? kNull : 0.25);
    }
    std::vector<float> yf(y.begin(), y.end());
    auto data = uniform ? SeriesData::Uniform(yf, 0, 0.01) : SeriesData::Points(x, y);
    m.AddSubset("flat", data).color = kRed;
    m.triggers.push_back({0.8, -1, kBlue});
    const QImage img = RenderImage(m, QSize(400, 300));
    const ChartLayout L = ChartRenderer::Layout(m, QRectF(0, 0, 400, 300));
    const QRectF& r = L.areas.at(0);
    const int row = static_cast<int>(std::lround(L.ToLayout(0, 0.0, 0.25).y()));
    auto redInColumn = [&](double xv) {
      const int col = static_cast<int>(L.x.ToPosition(xv));
      return ColumnExtent(img, col, kRed, static_cast<int>(r.top()) + 1, static_cast<int>(r.bottom()) - 1);
    };
    for (double xv : {0.05, 0.2, 0.35, 0.65, 0.9}) {
      const auto [top, bottom] = redInColumn(xv);
      EXPECT_GE(top, row - 1) << xv;
      EXPECT_LE(bottom, row + 1) << xv;
      EXPECT_GE(top, 0) << xv;
    }
    for (double xv : {0.42, 0.5, 0.58}) EXPECT_EQ(redInColumn(xv).first, -1) << "gap at " << xv;
    // The trigger crosses the whole plot height at its X.
    const int tx = static_cast<int>(std::lround(L.x.ToPosition(0.8)));
    int blue = 0;
    for (int yy = static_cast<int>(r.top()) + 1; yy < static_cast<int>(r.bottom()); ++yy)
      blue += Near(img.pixel(tx, yy), kBlue) || Near(img.pixel(tx - 1, yy), kBlue) ? 1 : 0;
    EXPECT_GT(blue, 0.5 * r.height());  // dashed
  }
}

TEST_F(ChartRender, LongTitleShrinksThenElidesInsteadOfLosingBothEnds) {
  // A curve title as long as the viewer builds them: centred and clipped at full size, the chart
  // would show neither its source nor its end.
  const QString title = "trend_gap>VOLTAGE-gaplog(Va RMS-10 min NONE)(2023-11-14 22:13:20)";
  struct Case {
    double width;
    bool whole;  // fits once the font is smaller
  };
  for (const Case c : {Case{624, true}, Case{500, true}, Case{144, false}}) {
    SCOPED_TRACE(c.width);
    QFont font;
    const QString shown = ChartRenderer::TitleAsDrawn(title, c.width, &font);
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(shown), c.width);
    EXPECT_GE(font.pixelSize(), 9);
    EXPECT_TRUE(shown.startsWith("trend_gap>"));
    EXPECT_EQ(shown == title, c.whole) << shown.toStdString();
  }
  // A title that fits keeps the full-size font, line by line.
  QFont wide, full;
  EXPECT_EQ(ChartRenderer::TitleAsDrawn("Bus voltages\nFeeder 12", 624, &wide), "Bus voltages\nFeeder 12");
  ChartRenderer::TitleAsDrawn(title, 4000, &full);
  EXPECT_EQ(wide.pixelSize(), full.pixelSize());
  EXPECT_GT(full.pixelSize(), 9);
}

// The min/max drawing of a dense curve must cover, in every pixel column, what drawing every
// sample as one polyline covers.
TEST_F(ChartRender, DenseCurveMatchesFullPolyline) {
  const std::size_t n = 400'000;
  std::vector<float> y(n);
  std::mt19937 rng(3);
  std::normal_distribution<float> step(0, 1);
  float v = 0;
  for (std::size_t i = 0; i < n; ++i) y[i] = v += step(rng);
  y[123'456] += 2000;  // spikes a polyline shows as a needle
  y[300'001] -= 2000;
  ChartModel m = Bare();
  auto data = SeriesData::Uniform(y, 0, 1);
  m.AddSubset("walk", data).color = kRed;
  m.FitAxesToData();
  const QSize size(500, 300);
  const QImage fast = RenderImage(m, size);

  // Reference: the same frame with every sample drawn by QPainter.
  ChartModel frame = m;
  frame.subsets.clear();
  QImage full = RenderImage(frame, size);
  const ChartLayout L = ChartRenderer::Layout(m, QRectF(QPointF(0, 0), QSizeF(size)));
  {
    QPainter p(&full);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipRect(L.areas[0]);
    p.setPen(QPen(kRed, 1.0));
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) poly.push_back(L.ToLayout(0, static_cast<double>(i), y[i]));
    p.drawPolyline(poly);
  }
  const QRectF& r = L.areas[0];
  int checked = 0;
  for (int x = static_cast<int>(r.left()) + 2; x < static_cast<int>(r.right()) - 2; ++x) {
    const auto want = ColumnExtent(full, x, kRed, static_cast<int>(r.top()), static_cast<int>(r.bottom()));
    const auto got = ColumnExtent(fast, x, kRed, static_cast<int>(r.top()), static_cast<int>(r.bottom()));
    if (want.first < 0) continue;
    ASSERT_GE(got.first, 0) << "column " << x;
    // Antialiased tips of many overlapping segments may reach a pixel or two further.
    EXPECT_NEAR(got.first, want.first, 3) << "column " << x;
    EXPECT_NEAR(got.second, want.second, 3) << "column " << x;
    ++checked;
  }
  EXPECT_GT(checked, 0.9 * r.width());
}

TEST_F(ChartRender, AxesAreasBarsAndPolarPutValuesWhereTheyBelong) {
  struct Probe {
    double x, y;  // data
    int yAxis;
    QColor color;
  };
  struct Case {
    const char* name;
    ChartModel model;
    std::vector<Probe> probes;
  };
  // Left-right: the same height means different values on the two axes.
  ChartModel lr = Bare();
  lr.yAxes.assign(2, YAxis{});
  lr.yAxes[1].side = AxisSide::Right;
  lr.xAxis.max = 10;
  lr.yAxes[0].axis.max = 100;
  lr.yAxes[1].axis.max = 20;
  lr.AddSubset("left", SeriesData::Uniform(std::vector<float>(11, 75.0f), 0, 1), 0).color = kRed;
  lr.AddSubset("right", SeriesData::Uniform(std::vector<float>(11, 5.0f), 0, 1), 1).color = kBlue;
  // Stacked areas: each subset in its own band.
  ChartModel st = Bare();
  st.yAxes.assign(2, YAxis{});
  st.yAxes[1].area = 1;
  st.xAxis.max = 10;
  st.AddSubset("top", SeriesData::Uniform(std::vector<float>(11, 0.5f), 0, 1), 0).color = kRed;
  st.AddSubset("bottom", SeriesData::Uniform(std::vector<float>(11, 0.5f), 0, 1), 1).color = kBlue;
  // Bars on a log Y axis: from the bottom up to the value.
  ChartModel bars = Bare();
  bars.xAxis.max = 4;
  bars.yAxes[0].axis.kind = AxisKind::Log;
  bars.yAxes[0].axis.min = 1;
  bars.yAxes[0].axis.max = 1000;
  const double heights[] = {10, 100, 500};
  bars.AddSubset("b", SeriesData::Points(std::vector<double>{1, 2, 3}, heights)).color = kBlue;
  bars.subsets[0].method = PlotMethod::Bars;
  // Polar: a circle of radius 50 on a 0..100 radius axis.
  ChartModel polar = Bare();
  polar.kind = ChartKind::Polar;
  polar.yAxes[0].axis.max = 100;
  std::vector<double> angle, radius;
  for (int a = 0; a <= 360; a += 5) angle.push_back(a), radius.push_back(50);
  polar.AddSubset("c", SeriesData::Points(angle, radius)).color = kRed;

  const Case cases[] = {
      {"left-right", lr, {{5, 75, 0, kRed}, {5, 5, 1, kBlue}}},
      {"stacked", st, {{5, 0.5, 0, kRed}, {5, 0.5, 1, kBlue}}},
      {"log bars", bars, {{1, 5, 0, kBlue}, {2, 50, 0, kBlue}, {3, 400, 0, kBlue}}},
      {"polar", polar, {{0, 50, 0, kRed}, {90, 50, 0, kRed}, {225, 50, 0, kRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage img = RenderImage(c.model, QSize(420, 320));
    const ChartLayout L = ChartRenderer::Layout(c.model, QRectF(0, 0, 420, 320));
    for (const Probe& p : c.probes) {
      const QPointF at = L.ToLayout(p.yAxis, p.x, p.y);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx)
          found = Near(img.pixel(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy), p.color);
      EXPECT_TRUE(found) << "(" << p.x << ", " << p.y << ") at " << at.x() << "," << at.y();
    }
  }
  // Above the bars' tops there is no bar.
  const QImage img = RenderImage(bars, QSize(420, 320));
  const ChartLayout L = ChartRenderer::Layout(bars, QRectF(0, 0, 420, 320));
  for (int i = 0; i < 3; ++i) {
    const QPointF above = L.ToLayout(0, i + 1, heights[i] * 1.5);
    EXPECT_FALSE(Near(img.pixel(static_cast<int>(above.x()), static_cast<int>(above.y())), kBlue)) << i;
  }
}

TEST_F(ChartRender, HitTestsAndZoomInvertTheDrawing) {
  ChartModel m = scenes::SideAxes(true);
  const ChartLayout L = ChartRenderer::Layout(m, QRectF(0, 0, 800, 500));
  // Nearest point per curve under the cursor, by X.
  const std::size_t index = 123;
  const double x = m.subsets[0].data->X(index);
  const QPointF cursor = L.ToLayout(0, x + 0.2 * (m.subsets[0].data->X(1) - m.subsets[0].data->X(0)), 0.0);
  const std::vector<NearestPoint> near = ChartRenderer::Nearest(m, L, cursor);
  ASSERT_EQ(near.size(), 2u);
  for (const NearestPoint& p : near) {
    EXPECT_EQ(p.index, index);
    EXPECT_DOUBLE_EQ(p.y, m.subsets[static_cast<std::size_t>(p.subset)].data->Y(index));
  }
  // A dragged rectangle gives back the data corners for the left and the right axis.
  const QPointF a = L.ToLayout(0, 0.01, -5), b = L.ToLayout(0, 0.03, 10);
  const ZoomRanges z = ChartRenderer::ZoomRect(m, L, QRectF(a, b));
  EXPECT_NEAR(z.xMin, 0.01, 1e-9);
  EXPECT_NEAR(z.xMax, 0.03, 1e-9);
  ASSERT_EQ(z.y.size(), 2u);
  EXPECT_NEAR(z.y[0].min, -5, 1e-9);
  EXPECT_NEAR(z.y[0].max, 10, 1e-9);
  // The right axis runs -3..3 where the left runs -15..15: half the height is 3 units.
  EXPECT_NEAR(z.y[1].min, L.YValueAt(1, a.y()), 1e-9);
  EXPECT_NEAR(z.y[1].max - z.y[1].min, 3.0, 1e-9);
  // Painter coordinates of a printed or scaled chart map back to the same layout.
  const ChartLayout print = ChartRenderer::Layout(m, QRectF(100, 50, 1600, 1000), 192);
  EXPECT_NEAR(print.ToLayout(QPointF(100 + 2 * a.x(), 50 + 2 * a.y())).x(), a.x(), 1e-9);
}

TEST(SeriesPyramid, RangesEqualBruteForce) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> value(-1000, 1000);
  for (std::size_t n :
       {std::size_t{1}, std::size_t{31}, std::size_t{33}, std::size_t{5000}, std::size_t{300'007}}) {
    std::vector<float> y(n);
    for (float& v : y) v = value(rng);
    for (std::size_t i = 7; i < n; i += 97) y[i] = std::numeric_limits<float>::max();  // nulls
    for (std::size_t i = 11; i < n; i += 1013) y[i] = std::nanf("");
    const auto s = SeriesData::Uniform(y, 0, 1);
    std::uniform_int_distribution<std::size_t> pick(0, n);
    for (int k = 0; k < 300; ++k) {
      std::size_t a = pick(rng), b = pick(rng);
      if (a > b) std::swap(a, b);
      float lo = std::numeric_limits<float>::infinity(), hi = -lo;
      for (std::size_t i = a; i < b; ++i) {
        if (!(y[i] < std::numeric_limits<float>::max())) continue;
        lo = std::min(lo, y[i]);
        hi = std::max(hi, y[i]);
      }
      const MinMax got = s->RangeOf(a, b);
      if (lo > hi) {
        EXPECT_TRUE(got.Empty()) << n << " [" << a << "," << b << ")";
      } else {
        ASSERT_EQ(got.lo, lo) << n << " [" << a << "," << b << ")";
        ASSERT_EQ(got.hi, hi) << n << " [" << a << "," << b << ")";
      }
    }
  }
}

TEST_F(ChartRender, ExportsWriteEveryFormat) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const ChartModel m = scenes::Superimposed();
  const QSizeF mm = ExportSizeMm(6, 4, true);
  EXPECT_NEAR(mm.width(), 152.4, 1e-9);
  ASSERT_TRUE(WritePng(m, dir.filePath("a.png"), QSize(640, 480)));
  ASSERT_TRUE(WriteSvg(m, dir.filePath("a.svg"), mm));
  ASSERT_TRUE(WritePdf(m, dir.filePath("a.pdf"), mm));
  EXPECT_EQ(QImage(dir.filePath("a.png")).size(), QSize(640, 480));
  QFile svg(dir.filePath("a.svg"));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const QByteArray svgBytes = svg.readAll();
  EXPECT_TRUE(svgBytes.contains("<svg")) << svgBytes.left(200).constData();
  EXPECT_TRUE(svgBytes.contains("152.4mm")) << "physical size kept";
  QFile pdf(dir.filePath("a.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5) == "%PDF-");
  // An export that cannot be written reports failure.
  EXPECT_FALSE(WriteSvg(m, dir.filePath("missing/a.svg"), mm));
}

TEST_F(ChartRender, ExportsReplaceFilesSafely) {
  QTemporaryDir dir, elsewhere;
  ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
  const ChartModel m = scenes::Superimposed();
  const QSizeF mm = ExportSizeMm(6, 4, true);
  auto put = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  };
  auto read = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // A target that is a link becomes a file; what it pointed to stays as it was.
  const QString victim = elsewhere.filePath("victim");
  ASSERT_TRUE(put(victim, "precious"));
  ASSERT_TRUE(QFile::link(victim, dir.filePath("a.png")));
  ASSERT_TRUE(WritePng(m, dir.filePath("a.png"), QSize(64, 48)));
  EXPECT_EQ(read(victim), QByteArray("precious"));
  EXPECT_FALSE(QFileInfo(dir.filePath("a.png")).isSymLink());
  EXPECT_EQ(QImage(dir.filePath("a.png")).size(), QSize(64, 48));
  // A full disk: the old file stays and nothing else is left.
  ASSERT_TRUE(put(dir.filePath("b.pdf"), "old"));
  atomic_file_testing::FailWritesAfter(100, ENOSPC);
  EXPECT_FALSE(WritePdf(m, dir.filePath("b.pdf"), mm));
  EXPECT_FALSE(WriteSvg(m, dir.filePath("c.svg"), mm));
  atomic_file_testing::FailWritesAfter(0, 0);
  EXPECT_EQ(read(dir.filePath("b.pdf")), QByteArray("old"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"a.png", "b.pdf"}));
}

}  // namespace
}  // namespace vesk::chart
