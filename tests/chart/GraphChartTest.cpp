// Graphs drawn through the chart builder, checked against the values they show, and the
// `vesk plot` / `vesk run` commands writing image files.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <unistd.h>

#include "common/RunCli.h"
#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/chart/ChartExport.h"
#include "vesk32/graphs/chart/ChartRenderer.h"
#include "vesk32/graphs/chart/GraphChartBuilder.h"
#include "vesk32/stack/WaveStackObject.h"
#include "vesk32/stack/stats/Hist3DStackObject.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Makes one offscreen QGuiApplication per process on the first call; argc and argv stay static for
// the application's lifetime.
void EnsureGuiApp() {
  if (QGuiApplication::instance()) return;
  static int argc = 1;
  static char name[] = "test_chart";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

// Only the low byte of this 0x00BBGGRR value is set, so curve 1 is drawn pure red.
constexpr std::uint32_t kRedRef = 0x0000FF;  // 0x00BBGGRR

// Loose thresholds accept antialiased edges of the red curve but reject grey axes and black text.
bool IsRedish(QRgb px) { return qRed(px) > 160 && qGreen(px) < 140 && qBlue(px) < 140; }

// Rows of the topmost and bottommost red pixel inside `area`; {-1, -1} without any.
std::pair<int, int> RedRows(const QImage& img, const QRectF& area, int x0, int x1) {
  // Scans the area's rows from top to bottom over columns x0..x1. top keeps the first row with a
  // red pixel and bottom the last one.
  int top = -1, bottom = -1;
  for (int y = static_cast<int>(area.top()); y <= static_cast<int>(area.bottom()); ++y)
    for (int x = x0; x <= x1; ++x)
      if (IsRedish(img.pixel(x, y))) {
        if (top < 0) top = y;
        bottom = y;
      }
  return {top, bottom};
}

// Every test draws curve 1 in red with no major grid lines, so red pixels inside the plot area can
// only come from the curve.
class GraphChart : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureGuiApp(); }
  void SetUp() override {
    prefs.colors[PreferenceSettings::kCurve1] = kRedRef;
    prefs.grid.majorX = prefs.grid.majorY = 0;  // only the curve and the axes draw in the area
  }
  PreferenceSettings prefs;
};

TEST_F(GraphChart, SineFillsItsAmplitudeInPixels) {
  // 3 cycles of a 170 V sine; a manual Y scale of -200..200 puts the peaks at known rows.
  constexpr double kAmplitude = 170;
  // 3000 points at 1e-5 s span 30 ms, three cycles at 100 Hz.
  auto w = std::make_unique<WaveStackObject>(3000, kQtyVoltage);
  for (std::uint32_t i = 0; i < 3000; ++i) {
    const double t = i * 1e-5;
    w->x->samples[i] = static_cast<float>(t);
    w->y->samples[i] = static_cast<float>(kAmplitude * std::sin(2 * std::numbers::pi * 100 * t));
  }
  w->RecomputeMinMax();
  w->ApplyUnitScales();
  w->SetNames("/tmp/s.pl4", "s", "SINE", "", "", "", "WAVE");
  GraphDocument doc(prefs);
  std::vector<StackObject*> curves{w.get()};
  doc.Init(GraphSelection{}, curves);
  ScaleSettings s = doc.Scale();
  // Turning autoY off makes the manual -200..200 limits take effect; gridY 50 sets the Y grid step
  // to 50.
  s.autoY = 0;
  s.minY = -200;
  s.maxY = 200;
  s.gridY = 50;
  doc.SetScale(s);

  const chart::ChartModel model = chart::BuildChart(doc);
  // The image and the layout come from the same model and size, so the layout's area rectangle is
  // in the image's pixels.
  const QImage img = chart::RenderImage(model, QSize(640, 480));
  const chart::ChartLayout layout = chart::ChartRenderer::Layout(model, QRectF(0, 0, 640, 480));
  ASSERT_EQ(layout.areas.size(), 1u);
  const QRectF area = layout.areas[0];
  // Independent of the renderer's mapping: a linear axis of -200..200 over the area's height.
  auto row = [&](double v) { return area.top() + (200 - v) / 400 * area.height(); };
  // Keeps two pixels clear of the area's left and right borders, so only the curve inside is
  // scanned.
  const auto [top, bottom] = RedRows(img, area, static_cast<int>(area.left()) + 2, static_cast<int>(area.right()) - 2);
  ASSERT_GE(top, 0) << "no curve drawn";
  // A two-pixel tolerance allows for line width and antialiasing at the peaks.
  EXPECT_NEAR(top, row(kAmplitude), 2.0);
  EXPECT_NEAR(bottom, row(-kAmplitude), 2.0);
  // The curve starts at the left edge of the data (t = 0 at the area's left when X autoscales).
  EXPECT_DOUBLE_EQ(model.xAxis.min, 0.0);
}

// A 3-D histogram curve reaches the chart as its cells with their labels, and its bars are drawn
// (front faces in the first row's colour); a curve whose blocks cannot be found draws no bar.
TEST_F(GraphChart, Hist3DCurveIsDrawnAsBars) {
  // Renders the model and counts pixels exactly equal to default colour 1, the colour of the first
  // row's front faces.
  auto pixelsOfFrontRow = [](const chart::ChartModel& m) {
    const QImage img = chart::RenderImage(m, QSize(640, 480));
    const QRgb front = chart::ChartModel::DefaultColor(1).rgb();
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) count += img.pixel(x, y) == front;
    return count;
  };
  auto h = std::make_unique<Hist3DStackObject>(6);
  // Six cells: x takes two values, 10 and 50, and z three durations. That gives the 2 columns and
  // 3 rows checked below; y holds distinct values 4 to 9.
  const float mags[] = {10, 10, 10, 50, 50, 50}, durs[] = {0.01f, 0.5f, 3, 0.01f, 0.5f, 3};
  for (int i = 0; i < 6; ++i) {
    h->x->samples[i] = mags[i];
    h->y->samples[i] = float(4 + i);
    h->z->samples[i] = durs[i];
  }
  h->RecomputeMinMax();
  h->ApplyUnitScales();
  h->SetNames("/tmp/e.pqd", "e", "SAGS", "", "", "", "HST3");
  GraphDocument doc(prefs);
  std::vector<StackObject*> curves{h.get()};
  doc.Init(GraphSelection{}, curves);
  const chart::ChartModel model = chart::BuildChart(doc);
  EXPECT_EQ(model.kind, chart::ChartKind::Bar3D);
  EXPECT_EQ(model.bars3d.columns, 2);
  EXPECT_EQ(model.bars3d.rows, 3);
  ASSERT_EQ(model.bars3d.columnLabels.size(), 2u);
  EXPECT_EQ(model.bars3d.columnLabels[1], QStringLiteral(">50%"));
  ASSERT_EQ(model.bars3d.rowLabels.size(), 3u);
  EXPECT_EQ(model.bars3d.rowLabels[0], QStringLiteral("0.6-30c"));
  EXPECT_EQ(model.bars3d.rowTitle, QStringLiteral("Duration"));
  EXPECT_GT(pixelsOfFrontRow(model), 500);

  // Only three x values are set on this curve and nothing else, and the chart built from it must
  // have zero rows and no front-face pixels.
  Hist3DStackObject broken(3);
  broken.x->samples = SampleVector{1, 1, 2};
  GraphDocument none(prefs);
  std::vector<StackObject*> brokenCurves{&broken};
  none.Init(GraphSelection{}, brokenCurves);
  const chart::ChartModel empty = chart::BuildChart(none);
  EXPECT_EQ(empty.bars3d.rows, 0);
  EXPECT_EQ(pixelsOfFrontRow(empty), 0);
}

TEST_F(GraphChart, NullGapLeavesBlankColumns) {
  // Minute samples with an hour missing in the middle, a constant value: with NullGap the
  // columns of the missing hour stay blank, without it a straight line crosses them.
  class Trend : public PlotableStackObject {
   public:
    void ComputeSummary() override {}
  };
  auto trend = std::make_unique<Trend>();
  trend->typeCode = kTypeTrend;
  trend->axisCount = 2;
  const double t0 = 1.7e9;
  // Sixty minute samples from t0, then sixty more from t0+7200. The first block ends at t0+3540,
  // leaving a 3660 s hole.
  for (int i = 0; i < 60; ++i) trend->xPrecise.push_back(t0 + 60.0 * i);
  for (int i = 0; i < 60; ++i) trend->xPrecise.push_back(t0 + 7200 + 60.0 * i);
  trend->pointCount = static_cast<std::uint32_t>(trend->xPrecise.size());
  // The float x array is all zeros; the times are carried only by xPrecise.
  trend->x = std::make_unique<CurveArray>(std::vector<float>(trend->pointCount, 0.0f));
  // A constant 5 makes the curve a horizontal line at Y = 5, the value column() maps at.
  trend->y = std::make_unique<CurveArray>(std::vector<float>(trend->pointCount, 5.0f));
  trend->SetNames("/tmp/t.pqd", "t", "VRMS", "", "", "", "TRND");
  std::vector<StackObject*> curves{trend.get()};
  // NullGap is tried on first, then off, with a new document each time on the same curve.
  for (int gaps : {1, 0}) {
    SCOPED_TRACE(gaps);
    prefs.NullGap = gaps;
    GraphDocument doc(prefs);
    doc.Init(GraphSelection{}, curves);
    const chart::ChartModel model = chart::BuildChart(doc);
    const QImage img = chart::RenderImage(model, QSize(640, 480));
    const chart::ChartLayout layout = chart::ChartRenderer::Layout(model, QRectF(0, 0, 640, 480));
    const QRectF area = layout.areas[0];
    // Maps a time in seconds to the layout's x pixel for area 0, first converting it with
    // SecondsToDateDays to the units of the X axis.
    auto column = [&](double seconds) { return layout.ToLayout(0, SecondsToDateDays(seconds), 5.0).x(); };
    // Runs from just after the last point before the gap to just before the first point after it.
    // The two-pixel margins keep line ends and antialiasing out of the count.
    const int gapFrom = static_cast<int>(std::ceil(column(t0 + 3540))) + 2;
    const int gapTo = static_cast<int>(std::floor(column(t0 + 7200))) - 2;
    // Requires more than 50 columns, so a blank run cannot come from too narrow a gap.
    ASSERT_GT(gapTo - gapFrom, 50);
    int blank = 0;
    for (int x = gapFrom; x <= gapTo; ++x) {
      const auto rows = RedRows(img, area, x, x);
      if (rows.first < 0) ++blank;
    }
    // With NullGap every checked column must be blank; without it, none may be blank.
    if (gaps) {
      EXPECT_EQ(blank, gapTo - gapFrom + 1);
    } else {
      EXPECT_EQ(blank, 0);
    }
    // Either way both sides of the gap are drawn.
    EXPECT_GE(RedRows(img, area, static_cast<int>(column(t0 + 600)), static_cast<int>(column(t0 + 600))).first, 0);
    EXPECT_GE(RedRows(img, area, static_cast<int>(column(t0 + 9000)), static_cast<int>(column(t0 + 9000))).first, 0);
  }
}

// --- the command line ----------------------------------------------------------------------

fs::path WriteRecord() {
  // The process id in the name gives each run its own directory.
  const fs::path dir = fs::temp_directory_path() / ("vesk_graph_cli_" + std::to_string(::getpid()));
  fs::create_directories(dir / "out");
  // Writes a text configuration naming channels VA and IA, plus 40 data lines. Each line holds an
  // index from 1, a time of i·1000, and rounded values of a 300-amplitude sine and a 20-amplitude
  // cosine. With a = 2π·50·i/1000, the 40 lines cover two 50 Hz cycles.
  std::ofstream(dir / "rec.cfg") << "ST,9,1999\n2,2A,0D\n1,VA,A,BUS,V,1,0,0,-9999,9999,1,1,P\n"
                                    "2,IA,A,BUS,A,1,0,0,-9999,9999,1,1,P\n50\n1\n1000,40\n"
                                    "01/02/2020,10:00:00\n01/02/2020,10:00:00\nASCII\n1\n";
  std::ofstream dat(dir / "rec.dat");
  for (int i = 0; i < 40; ++i) {
    const double a = 2 * std::numbers::pi * 50 * i / 1000.0;
    dat << i + 1 << ',' << i * 1000 << ',' << std::lround(300 * std::sin(a)) << ',' << std::lround(20 * std::cos(a))
        << '\n';
  }
  return dir;
}

// Double quotes keep a path with spaces as one argument on the command line.
std::string Quote(const fs::path& p) { return "\"" + p.string() + "\""; }

TEST_F(GraphChart, PlotWritesEachFormatAtTheRequestedSize) {
  const fs::path dir = WriteRecord();
  const std::string rec = Quote(dir / "rec.cfg");

  auto png = test::RunCli("plot " + rec + " --size 500x300 --layout stacked -o " + Quote(dir / "out/a.png"), true);
  ASSERT_EQ(png.exitCode, 0) << png.out;
  QImage img(QString::fromStdString((dir / "out/a.png").string()));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), QSize(500, 300));
  int dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
  EXPECT_GT(dark, 500);  // axes, texts and curves, not a blank page

  auto svg = test::RunCli("plot " + rec + " --select VA --size 480x360 -o " + Quote(dir / "out/a.svg"), true);
  ASSERT_EQ(svg.exitCode, 0) << svg.out;
  QFile svgFile(QString::fromStdString((dir / "out/a.svg").string()));
  ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
  const QByteArray svgText = svgFile.readAll();
  EXPECT_TRUE(svgText.contains("viewBox=\"0 0 480 360\"")) << svgText.left(300).toStdString();
  // 480×360 pixels at 96 dpi: 480/96·25.4 = 127 mm and 360/96·25.4 = 95.25 mm.
  EXPECT_TRUE(svgText.contains("width=\"127mm\"") && svgText.contains("height=\"95.25mm\""));

  auto pdf = test::RunCli("plot " + rec + " --x 5:30 --y -400:400 --size 400x200 -o " + Quote(dir / "out/a.pdf"), true);
  ASSERT_EQ(pdf.exitCode, 0) << pdf.out;
  QFile pdfFile(QString::fromStdString((dir / "out/a.pdf").string()));
  ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
  const QByteArray pdfBytes = pdfFile.readAll();
  EXPECT_TRUE(pdfBytes.startsWith("%PDF-"));
  // 400 x 200 pixels at 96 dpi are 300 x 150 points.
  const QRegularExpression box(R"(/MediaBox \[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])");
  const QRegularExpressionMatch m = box.match(QString::fromLatin1(pdfBytes));
  ASSERT_TRUE(m.hasMatch());
  EXPECT_NEAR(m.captured(1).toDouble(), 300, 1);
  EXPECT_NEAR(m.captured(2).toDouble(), 150, 1);

  // Bad input: one line with the reason, a non-zero exit, no file.
  const struct {
    std::string args;
    const char* says;
  } bad[] = {
      {"plot " + rec + " -o " + Quote(dir / "out/b.gif"), "must end in .png, .svg or .pdf"},
      {"plot " + rec + " --layout spiral -o " + Quote(dir / "out/b.png"), "--layout"},
      {"plot " + rec + " --x 9:1 -o " + Quote(dir / "out/b.png"), "--x needs FROM:TO"},
      {"plot " + rec + " --select NOPE -o " + Quote(dir / "out/b.png"), "no quantity matches 'NOPE'"},
      {"plot " + Quote(dir / "missing.cfg") + " -o " + Quote(dir / "out/b.png"), "missing.cfg"},
  };
  // Each bad call must exit with 2 and print exactly one line that contains the expected reason.
  for (const auto& b : bad) {
    SCOPED_TRACE(b.args);
    auto r = test::RunCli(b.args, true);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find(b.says), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
  // Four of the bad calls name b.png as output, and none of them may have written it.
  EXPECT_FALSE(fs::exists(dir / "out/b.png"));
  fs::remove_all(dir);
}

TEST_F(GraphChart, RunWritesEveryQuickGraphAndStopsAtABadLine) {
  const fs::path dir = WriteRecord();
  // Relative names are found beside the macro; layout 4 gives one graph per curve.
  std::ofstream(dir / "case.tm") << "open rec.cfg\nload VA\nquickgraph(all,0)\nLOAD IA\nquickgraph(all, 4)\n";
  auto r = test::RunCli("run " + Quote(dir / "case.tm") + " --out " + Quote(dir / "out"));
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::string expected = (dir / "out/case-1.png").string() + "\n" + (dir / "out/case-2.png").string() + "\n" +
                               (dir / "out/case-3.png").string() + "\n";
  // The run prints each written path on its own line, in the order written.
  EXPECT_EQ(r.out, expected);
  for (int k = 1; k <= 3; ++k) {
    QImage img(QString::fromStdString((dir / ("out/case-" + std::to_string(k) + ".png")).string()));
    EXPECT_EQ(img.size(), QSize(640, 480)) << k;
  }

  std::ofstream(dir / "bad.tm") << "open rec.cfg\n\nload VA NOPE\nquickgraph(all,0)\n";
  auto bad = test::RunCli("run " + Quote(dir / "bad.tm") + " --out " + Quote(dir / "out"), true);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.out.find("bad.tm:3: load: no quantity matches 'NOPE'"), std::string::npos) << bad.out;
  EXPECT_FALSE(fs::exists(dir / "out/bad-1.png"));

  std::ofstream(dir / "layout.tm") << "open rec.cfg\nload VA\nquickgraph(all,9)\n";
  auto layout = test::RunCli("run " + Quote(dir / "layout.tm"), true);
  EXPECT_EQ(layout.exitCode, 2);
  EXPECT_NE(layout.out.find("layout.tm:3: quickgraph: layout 9"), std::string::npos) << layout.out;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesk
