// Graph windows over real stack curves: open, zoom by dragging and by the wheel, pan, the zoom
// history, crosshair read-out, measuring cursors, the graph dialogs, copy, export and print, and
// closing when a curve leaves the stack.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "base/Messenger.h"
#include "base/StringTable.h"
#include "tests/stack/CurveFixtures.h"
#include "vesk32/app/CommandTable.h"
#include "vesk32/app/ui/ViewerCommands.h"
#include "vesk32/graphs/PreferencesModel.h"
#include "vesk32/graphs/ReadoutFormat.h"
#include "vesk32/graphs/ui/GraphCommands.h"
#include "vesk32/graphs/ui/GraphGridDlg.h"
#include "vesk32/graphs/ui/GraphScaleDlg.h"
#include "vesk32/graphs/ui/GraphSelectDlg.h"
#include "vesk32/graphs/ui/GraphTextDlg.h"
#include "vesk32/graphs/ui/GraphView.h"
#include "vesk32/graphs/ui/GraphWindow.h"
#include "vesk32/readers/Workspace.h"

using namespace vesk;

namespace {

// A sine of amplitude 10 over one second, 40 samples (x = i / 40: a sample every 25 ms, wider
// than a pixel, so the mouse can land on each), and its cosine.
std::unique_ptr<WaveStackObject> Wave(const char* name, bool cosine = false) {
  std::vector<float> xs, ys;
  for (int i = 0; i < 40; ++i) {
    const double t = i / 40.0;
    xs.push_back(float(t));
    ys.push_back(
        float(10 * (cosine ? std::cos(2 * std::numbers::pi * t) : std::sin(2 * std::numbers::pi * t))));
  }
  auto w = test::MakeWave(xs, ys);
  w->SetNames("/t/case.pl4", "case", name, "", "", "", "WAVE");
  return w;
}

// A pixel of a thin smoothed line: the line's colour within a little blending with the white.
bool Near(const QColor& px, const QColor& line) {
  return std::abs(px.red() - line.red()) <= 24 && std::abs(px.green() - line.green()) <= 24 &&
         std::abs(px.blue() - line.blue()) <= 24;
}

// The stack's host as the frame implements it: every child window that shows the curve closes.
class AreaHost : public CurveDocumentHost {
 public:
  explicit AreaHost(QMdiArea* area) : area_(area) {}
  void CloseDocumentsUsing(const StackObject& curve) override { CloseDocumentsShowing(area_, curve); }

 private:
  QMdiArea* area_;
};

}  // namespace

class GraphWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::unique_ptr<Workspace> ws_;
  std::unique_ptr<QMdiArea> area_;
  std::unique_ptr<AreaHost> host_;
  ViewerContext context_;
  RecordingMessenger rec_;
  std::unique_ptr<ScopedMessenger> scoped_;

  GraphWindow* OpenFirst(std::vector<std::size_t> curves = {0}, int layout = 0) {
    OpenGraphWindow(GraphRequest{std::move(curves), layout}, context_);
    GraphWindow* w = ActiveGraphWindow(area_.get());
    if (w) {
      w->parentWidget()->resize(800, 600);
      w->view()->RedrawNow();
    }
    return w;
  }

  // The first curve's graph in crosshair mode with cursor A at 250 ms (a peak of 10) and B at
  // 750 ms (a trough of -10).
  GraphWindow* OpenWithCursors() {
    GraphWindow* w = OpenFirst();
    if (!w) return nullptr;
    RunGraphCommand(cmd::kCrosshair, context_);
    GraphView* v = w->view();
    QTest::mouseClick(v, Qt::LeftButton, {}, At(v, 0.25, 10));
    QTest::mouseClick(v, Qt::RightButton, {}, At(v, 0.75, -10));
    return w;
  }

  // A widget point of data (x seconds, y) on the first Y axis. The axis shows time in its display
  // unit (milliseconds for these curves), read from the second sample.
  static double Unit(GraphView* v) { return v->model()->subsets.at(0).data->X(1) / 0.025; }
  static QPoint At(GraphView* v, double x, double y) {
    return v->chartLayout().ToLayout(0, x * Unit(v), y).toPoint();
  }

 private slots:
  void init() {
    // The tests must not write the user's settings file.
    ProgramPreferences() = PreferenceSettings{};
    ProgramPreferences().settingsPath = (dir_.path() + QStringLiteral("/vesk.ini")).toStdString();
    ws_ = std::make_unique<Workspace>();
    area_ = std::make_unique<QMdiArea>();
    area_->resize(1000, 800);
    area_->show();
    host_ = std::make_unique<AreaHost>(area_.get());
    ws_->stack().SetDocumentHost(host_.get());
    QVERIFY(ws_->stack().AddCurve(Wave("VA"), true));
    QVERIFY(ws_->stack().AddCurve(Wave("VB", true), true));
    context_ = {nullptr, area_.get(), ws_.get()};
    rec_ = RecordingMessenger{};
    scoped_ = std::make_unique<ScopedMessenger>(rec_);
  }

  void cleanup() {
    SetGraphDialogRunner(nullptr);
    area_->closeAllSubWindows();
    QApplication::processEvents();
    scoped_.reset();
    area_.reset();  // windows before the stack: they let go of the curves
    ws_.reset();
  }

  void zoomByDragSetsTheDraggedRange() {
    GraphWindow* w = OpenFirst();
    QVERIFY(w);
    QCOMPARE(w->property("veskKind").toString(), QStringLiteral("graph"));
    GraphView* v = w->view();
    const QPoint from = At(v, 0.2, 8), to = At(v, 0.4, -4);
    const double expectLo = v->chartLayout().XValueAt(from.x()), expectHi = v->chartLayout().XValueAt(to.x());
    QTest::mousePress(v, Qt::LeftButton, {}, from);
    QTest::mouseMove(v, to);
    QTest::mouseRelease(v, Qt::LeftButton, {}, to);
    QCOMPARE(w->document().Scale().autoX, 0);
    const chart::ChartModel& m = *w->chartModel();
    QVERIFY(std::fabs(m.xAxis.min - expectLo) < 1e-3);  // stored as float
    QVERIFY(std::fabs(m.xAxis.max - expectHi) < 1e-3);
    QVERIFY(std::fabs(Unit(v) - 1000) < 1e-3);  // milliseconds
    QVERIFY(m.xAxis.min > 190 && m.xAxis.max < 410);
    QVERIFY(m.yAxes[0].axis.min > -4.5 && m.yAxes[0].axis.max < 8.5);
    QVERIFY(m.xAxis.gridUnit > 0 && m.xAxis.gridUnit <= 100);  // the grid follows the new range

    // A click is not a zoom; Autoscale brings the whole curve back.
    QTest::mouseClick(v, Qt::LeftButton, {}, At(v, 0.3, 0));
    QCOMPARE(w->chartModel()->xAxis.min, m.xAxis.min);
    QVERIFY(RunGraphCommand(cmd::kAutoscale, context_));
    QVERIFY(w->chartModel()->xAxis.min <= 0 && w->chartModel()->xAxis.max >= 975);
  }

  void wheelPanAndBackWorkOnStackedPanesWithOneX() {
    GraphWindow* w = OpenFirst({0, 1}, 1);  // stacked graphs
    QVERIFY(w);
    GraphView* v = w->view();
    QCOMPARE(w->chartModel()->yAxes.size(), std::size_t(2));
    const chart::Axis x0 = w->chartModel()->xAxis;
    const std::vector<chart::YAxis> y0 = w->chartModel()->yAxes;

    // The wheel over the top pane: X narrows around the mouse for both panes, Y stays.
    const QPoint p = At(v, 0.3, 0);
    const double under = v->chartLayout().XValueAt(p.x());
    QWheelEvent wheel(QPointF(p), QPointF(v->mapToGlobal(p)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v, &wheel);
    QApplication::sendEvent(v, &wheel);  // two quick notches: one turn, one history step
    v->RedrawNow();
    const chart::Axis x1 = w->chartModel()->xAxis;
    const double turn = GraphView::kWheelStep * GraphView::kWheelStep;
    QVERIFY(std::fabs((x1.max - x1.min) - turn * (x0.max - x0.min)) < 1e-6);
    QVERIFY(std::fabs(v->chartLayout().XValueAt(p.x()) - under) < 1e-6);
    QCOMPARE(w->chartModel()->yAxes[0].axis.max, y0[0].axis.max);

    // A middle-button drag in the bottom pane: X for both, Y of the bottom pane only.
    const QPoint from = v->chartLayout().areas.at(1).center().toPoint(), to = from + QPoint(60, 20);
    QTest::mousePress(v, Qt::MiddleButton, {}, from);
    QTest::mouseMove(v, from + QPoint(30, 10));
    QTest::mouseMove(v, to);
    QTest::mouseRelease(v, Qt::MiddleButton, {}, to);
    v->RedrawNow();
    const chart::ChartModel& m = *w->chartModel();
    QVERIFY(m.xAxis.min < x1.min);  // dragged right: earlier times come into view
    QVERIFY(m.yAxes[1].axis.max > y0[1].axis.max);
    QCOMPARE(m.yAxes[0].axis.max, y0[0].axis.max);

    // Backspace: the drag (one step), then the wheel's turn; Shift+Backspace forward again.
    QTest::keyClick(v, Qt::Key_Backspace);
    QCOMPARE(w->chartModel()->xAxis.min, x1.min);
    QTest::keyClick(v, Qt::Key_Backspace);
    QCOMPARE(w->chartModel()->xAxis.min, x0.min);
    QCOMPARE(w->chartModel()->xAxis.max, x0.max);
    QCOMPARE(w->document().Scale().autoX, 1);
    QTest::keyClick(v, Qt::Key_Backspace, Qt::ShiftModifier);
    QCOMPARE(w->chartModel()->xAxis.max, x1.max);
  }

  // The arrow keys: the first places cursor A on the sample in the middle of the view, then one
  // sample (25 ms) per key, ten with Shift, Home and End to the curve's ends; a zoomed view
  // follows the cursor, every pane of a stacked graph with it; the cursor placed last is moved.
  void arrowKeysWalkTheCursorAndTheViewFollows() {
    GraphWindow* w = OpenFirst({0, 1}, 1);  // stacked graphs
    QVERIFY(w);
    GraphView* v = w->view();
    QCOMPARE(w->chartModel()->yAxes.size(), std::size_t(2));
    auto onSample = [&](int which, double ms) {
      const GraphView::Cursor& c = v->cursor(which);
      return c.set && std::fabs(c.x - ms) < 1e-3 &&
             std::fabs(c.y - 10 * std::sin(2 * std::numbers::pi * ms / 1000)) < 1e-3;
    };
    QTest::keyClick(v, Qt::Key_Right);
    QVERIFY(v->cursor(0).set && !v->cursor(1).set);
    const chart::ChartLayout& l = v->chartLayout();
    const double centre = l.XValueAt(l.areas.front().center().x());
    const double start = std::round(v->cursor(0).x / 25) * 25;
    QVERIFY2(std::fabs(start - centre) <= 12.5 + 1e-3, qPrintable(QString::number(centre)));
    QVERIFY(onSample(0, start));
    QTest::keyClick(v, Qt::Key_Right);
    QVERIFY(onSample(0, start + 25));
    QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(onSample(0, start + 275));
    QTest::keyClick(v, Qt::Key_Left);
    QVERIFY(onSample(0, start + 250));
    QTest::keyClick(v, Qt::Key_End);
    QVERIFY(onSample(0, 975));
    QTest::keyClick(v, Qt::Key_Right);  // the last sample: the cursor stays
    QVERIFY(onSample(0, 975));
    QTest::keyClick(v, Qt::Key_Home);
    QVERIFY(onSample(0, 0));
    QVERIFY2(w->statusLine()->text().contains(QStringLiteral("): 0 ms, 0 V")),
             qPrintable(w->statusLine()->text()));
    QVERIFY(!w->document().CanZoomBack());  // the whole curve is in view: nothing pans

    // Zoomed to 400..600 ms, End walks the cursor out of the view, which follows in one pan of
    // both panes; Backspace returns to the zoom.
    GraphZoom z;
    z.xMin = 400;
    z.xMax = 600;
    QVERIFY(w->document().Zoom(z));
    const std::vector<chart::YAxis> y0 = w->chartModel()->yAxes;
    QTest::keyClick(v, Qt::Key_End);
    QVERIFY(onSample(0, 975));
    v->RedrawNow();
    const chart::Axis x = w->chartModel()->xAxis;
    QVERIFY2(x.min < 975 && 975 < x.max, qPrintable(QStringLiteral("%1 %2").arg(x.min).arg(x.max)));
    QVERIFY(std::fabs((x.max - x.min) - 200) < 1e-3);
    QVERIFY(v->CursorInView(0));
    for (std::size_t a = 0; a < 2; ++a) {
      QCOMPARE(w->chartModel()->yAxes[a].axis.min, y0[a].axis.min);
      QCOMPARE(w->chartModel()->yAxes[a].axis.max, y0[a].axis.max);
    }
    QTest::keyClick(v, Qt::Key_Backspace);
    QVERIFY(std::fabs(w->chartModel()->xAxis.min - 400) < 1e-3);

    // Cursor B placed with the right button is the one the keys move from then on.
    QVERIFY(RunGraphCommand(cmd::kCrosshair, context_));
    QTest::mouseClick(v, Qt::RightButton, {}, At(v, 0.5, 0));
    QVERIFY(onSample(1, 500));
    QCOMPARE(v->activeCursor(), 1);
    QTest::keyClick(v, Qt::Key_Left);
    QVERIFY(onSample(1, 475));
    QVERIFY(onSample(0, 975));

    // A polar graph has no middle X: the first key takes the first sample, and nothing pans.
    GraphSelection polar;
    polar.polar = true;
    GraphWindow* p = OpenGraphs(polar, {ws_->stack().at(0)}, context_).at(0);
    p->view()->RedrawNow();
    const chart::SeriesData& d = *p->chartModel()->subsets.at(0).data;
    QTest::keyClick(p->view(), Qt::Key_Right);
    QCOMPARE(p->view()->cursor(0).x, d.X(0));
    QTest::keyClick(p->view(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(p->view()->cursor(0).x, d.X(10));
    QCOMPARE(p->view()->cursor(0).y, double(d.Y(10)));
    QTest::keyClick(p->view(), Qt::Key_End);
    QCOMPARE(p->view()->cursor(0).index, d.Size() - 1);
    QVERIFY(!p->document().CanZoomBack());
  }

  void crosshairReadsTheNearestPointOfEachCurve() {
    GraphWindow* w = OpenFirst({0, 1});
    QVERIFY(w);
    QVERIFY(RunGraphCommand(cmd::kCrosshair, context_));
    GraphView* v = w->view();
    QVERIFY(v->Crosshair());
    QTest::mouseMove(v, At(v, 0.25, 3));
    const QString text = v->Readout();
    // Sample 10 (250 ms): sin = 10, cos = 0 (to float precision); one line per curve, in units.
    QVERIFY2(text.contains(QStringLiteral("VA: 250 ms, 10 V")), qPrintable(text));
    QVERIFY2(text.count(QStringLiteral(": 250 ms, ")) == 2, qPrintable(text));
    QVERIFY(w->statusLine()->text().contains(QStringLiteral("250 ms")));
    QVERIFY(RunGraphCommand(cmd::kCrosshair, context_));
    QVERIFY(!v->Crosshair());
  }

  void statusBarReadsXAndYUnderTheMouse() {
    // The frame's status pane, found by name as the main window has it.
    QWidget frame;
    auto* pane = new QLabel(&frame);
    pane->setObjectName(QStringLiteral("pointerPane"));
    context_.frame = &frame;
    GraphWindow* w = OpenFirst();
    QVERIFY(w);
    GraphView* v = w->view();
    QVERIFY(!v->Crosshair());  // no crosshair needed
    const QPoint p = At(v, 0.3, 4);
    QTest::mouseMove(v, p);
    const QString text = pane->text();
    const QString expected =
        QStringLiteral("X = %1 ms, Y = %2 V")
            .arg(QString::fromStdString(ReadoutFormat::Number(v->chartLayout().XValueAt(p.x()))),
                 QString::fromStdString(ReadoutFormat::Number(v->chartLayout().YValueAt(0, p.y()))));
    QCOMPARE(text, expected);
    QVERIFY2(std::fabs(v->chartLayout().XValueAt(p.x()) - 300) < 5, qPrintable(text));  // within a pixel or two
    // Outside the plot and on leaving the window: nothing stale is left.
    QTest::mouseMove(v, QPoint(2, 2));
    QVERIFY2(pane->text().isEmpty(), qPrintable(pane->text()));
    QTest::mouseMove(v, p);
    QVERIFY(!pane->text().isEmpty());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(v, &leave);
    QVERIFY(pane->text().isEmpty());
    QTest::mouseMove(v, p);
    area_->closeAllSubWindows();
    QApplication::processEvents();
    QVERIFY(pane->text().isEmpty());
    context_.frame = nullptr;
  }

  void cursorsGiveTheirDifferences() {
    GraphWindow* w = OpenWithCursors();
    QVERIFY(w);
    GraphView* v = w->view();
    QVERIFY(v->cursor(0).set && v->cursor(1).set);
    QVERIFY(std::fabs(v->cursor(0).x - 250) < 1e-3);  // float samples
    QVERIFY(std::fabs(v->cursor(1).x - 750) < 1e-3);
    const QString text = v->CursorText();
    QVERIFY2(text.contains(QStringLiteral("dX = 500 ms, 1/dX = 2 Hz, dY = -20 V")), qPrintable(text));
    QVERIFY(w->statusLine()->text().contains(QStringLiteral("1/dX = 2 Hz")));
    QTest::keyClick(v, Qt::Key_Escape);
    QVERIFY(!v->cursor(0).set && v->CursorText().isEmpty());
  }

  void cursorsOutsideAZoomKeepTheirValuesAndStayInThePlot() {
    GraphWindow* w = OpenWithCursors();
    QVERIFY(w);
    GraphView* v = w->view();
    QVERIFY(v->CursorInView(0) && v->CursorInView(1));
    const QString before = v->CursorText();
    QVERIFY2(before.contains(QStringLiteral("A (VA): 250 ms, 10 V")), qPrintable(before));

    // A's peak lies just above the zoomed Y range, B's time just right of the zoomed X range:
    // both would land in the margins beside the plot.
    GraphZoom z;
    z.xMin = 0;
    z.xMax = 0.7 * Unit(v);
    z.y.push_back({0, -12, 9});
    w->document().Zoom(z);
    v->RedrawNow();
    QVERIFY(!v->CursorInView(0) && !v->CursorInView(1));
    QCOMPARE(v->CursorText(), before);
    QVERIFY(w->statusLine()->text().contains(QStringLiteral("dX = 500 ms, 1/dX = 2 Hz, dY = -20 V")));

    const QImage image = v->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    const QRectF plot = v->chartLayout().areas.at(0).adjusted(-1, -1, 1, 1);
    auto nearCursor = [](QColor c) {
      for (int i = 0; i < 2; ++i) {
        const QColor k = GraphView::CursorColor(i);
        if (std::abs(c.red() - k.red()) + std::abs(c.green() - k.green()) + std::abs(c.blue() - k.blue()) <
            60)
          return true;
      }
      return false;
    };
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (!plot.contains(QPointF(x / ratio, y / ratio)) && nearCursor(image.pixelColor(x, y))) ++outside;
    QCOMPARE(outside, 0);

    // Back to the whole curve, both are drawn again where they were.
    QVERIFY(RunGraphCommand(cmd::kAutoscale, context_));
    v->RedrawNow();
    QVERIFY(v->CursorInView(0) && v->CursorInView(1));
  }

  void scaleDialogStoresTheRangeAndRefusesAZeroGrid() {
    GraphWindow* w = OpenFirst();
    QVERIFY(w);
    int runs = 0;
    bool zeroGrid = true;
    SetGraphDialogRunner([&](QDialog& d) {
      ++runs;
      d.findChild<QCheckBox*>(QStringLiteral("xAutoscale"))->setChecked(false);
      d.findChild<QLineEdit*>(QStringLiteral("xMinimum"))->setText(QStringLiteral("100"));
      d.findChild<QLineEdit*>(QStringLiteral("xMaximum"))->setText(QStringLiteral("300"));
      d.findChild<QLineEdit*>(QStringLiteral("xGridUnit"))
          ->setText(zeroGrid ? QStringLiteral("0") : QStringLiteral("50"));
      d.accept();
      return d.result();
    });
    QVERIFY(RunGraphCommand(cmd::kScale, context_));
    QCOMPARE(rec_.messages.size(), std::size_t(1));  // refused: nothing stored
    QCOMPARE(w->document().Scale().autoX, 1);

    zeroGrid = false;
    QVERIFY(RunGraphCommand(cmd::kScale, context_));
    QCOMPARE(runs, 2);
    QCOMPARE(w->document().Scale().autoX, 0);
    QCOMPARE(w->chartModel()->xAxis.min, 100.0);
    QCOMPARE(w->chartModel()->xAxis.max, 300.0);
    QCOMPARE(w->chartModel()->xAxis.gridUnit, 50.0);
  }

  void gridAndTextDialogsReachTheChart() {
    GraphWindow* w = OpenFirst({0, 1});
    QVERIFY(w);
    SetGraphDialogRunner([](QDialog& d) {
      if (auto* dashed = d.findChild<QRadioButton*>(QStringLiteral("dashed"))) {
        dashed->setChecked(true);
        d.findChild<QCheckBox*>(QStringLiteral("xMinor"))->setChecked(true);
      } else {
        d.findChild<QLineEdit*>(QStringLiteral("title"))->setText(QStringLiteral("Feeder 3 fault"));
        d.findChild<QPlainTextEdit*>(QStringLiteral("legends"))->setPlainText(QStringLiteral("Phase A"));
      }
      d.accept();
      return d.result();
    });
    QVERIFY(RunGraphCommand(cmd::kGrid, context_));
    QCOMPARE(w->document().Grid().lineStyle, 2);
    QCOMPARE(w->chartModel()->gridStyle, chart::GridStyle::Dashed);
    QVERIFY(w->chartModel()->xAxis.minorGrid);

    const std::string secondLegend = w->document().Texts().legendTexts.at(1);
    QVERIFY(RunGraphCommand(cmd::kText, context_));
    QCOMPARE(w->chartModel()->title, QStringLiteral("Feeder 3 fault"));
    QCOMPARE(w->document().Texts().legendTexts.at(0), std::string("Phase A"));
    QCOMPARE(w->document().Texts().legendTexts.at(1), secondLegend);  // no line: kept
  }

  void globalGridIsSaved() {
    SetGraphDialogRunner([](QDialog& d) {
      d.findChild<QRadioButton*>(QStringLiteral("thick"))->setChecked(true);
      d.accept();
      return d.result();
    });
    QVERIFY(RunGraphCommand(cmd::kGlobalGrid, context_));
    QCOMPARE(ProgramPreferences().grid.lineStyle, 0);
    PreferenceSettings reread;
    reread.settingsPath = ProgramPreferences().settingsPath;
    QVERIFY(reread.Load());
    QCOMPARE(reread.grid.lineStyle, 0);
  }

  void newGraphAutoCreatesOneWindowPerCurve() {
    SetGraphDialogRunner([](QDialog& d) {
      d.findChild<QListWidget*>(QStringLiteral("stackList"))->selectAll();
      d.findChild<QRadioButton*>(QStringLiteral("mode4"))->setChecked(true);
      d.accept();
      return d.result();
    });
    QVERIFY(RunGraphCommand(cmd::kNewGraph, context_));
    QCOMPARE(area_->subWindowList().size(), 2);
    QStringList titles;
    for (QMdiSubWindow* s : area_->subWindowList()) titles << s->windowTitle();
    QVERIFY2(titles[0] != titles[1] && titles.join(QLatin1Char(' ')).contains(QStringLiteral("VA")),
             qPrintable(titles.join(QLatin1Char('|'))));
  }

  void newGraphWithoutCurvesSaysSo() {
    ws_->stack().RemoveCurve(ws_->stack().at(1));
    ws_->stack().RemoveCurve(ws_->stack().at(0));
    bool shown = false;
    SetGraphDialogRunner([&](QDialog&) {
      shown = true;
      return 0;
    });
    QVERIFY(RunGraphCommand(cmd::kNewGraph, context_));
    QVERIFY(!shown);
    QCOMPARE(rec_.Texts(), std::vector<std::string>{std::string(LoadString(2064))});
  }

  void reselectAddsACurveAndRefusesAnEmptyGraph() {
    GraphWindow* w = OpenFirst({0});
    QVERIFY(w);
    bool emptyIt = true;
    SetGraphDialogRunner([&](QDialog& d) {
      if (emptyIt) {
        d.findChild<QListWidget*>(QStringLiteral("graphItems"))->selectAll();
        d.findChild<QPushButton*>(QStringLiteral("delete"))->click();
      } else {
        d.findChild<QListWidget*>(QStringLiteral("stackItems"))->selectAll();
        d.findChild<QPushButton*>(QStringLiteral("add"))->click();
      }
      d.accept();
      return d.result();
    });
    QVERIFY(RunGraphCommand(cmd::kReselect, context_));
    QCOMPARE(w->document().CurveCount(), std::size_t(1));
    QCOMPARE(rec_.Texts(), std::vector<std::string>{std::string(LoadString(2064))});
    emptyIt = false;
    QVERIFY(RunGraphCommand(cmd::kReselect, context_));
    QCOMPARE(w->document().CurveCount(), std::size_t(2));
    QCOMPARE(w->chartModel()->subsets.size(), std::size_t(2));
  }

  void copyPutsSvgAndPngOnTheClipboard() {
    QVERIFY(OpenFirst());
    QApplication::clipboard()->clear();
    QVERIFY(RunGraphCommand(cmd::kCopy, context_));
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    QVERIFY(mime);
    const QByteArray svg = mime->data(QStringLiteral("image/svg+xml"));
    QVERIFY(svg.contains("<svg") && svg.contains("</svg>"));
    const QByteArray png = mime->data(QStringLiteral("image/png"));
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    QImage image;
    QVERIFY(image.loadFromData(png, "PNG"));
    QCOMPARE(image.size(), QSize(640, 480));  // the preferred PNG size
  }

  void exportAndPrintWriteValidFiles() {
    GraphWindow* w = OpenFirst();
    QVERIFY(w);
    struct Case {
      const char* name;
      QByteArray magic;
    };
    for (const Case& c : {Case{"g.svg", "<?xml"}, Case{"g.png", "\x89PNG"}, Case{"g.pdf", "%PDF-"}}) {
      const QString path = dir_.filePath(QString::fromLatin1(c.name));
      QVERIFY(w->ExportPicture(path));
      QFile f(path);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QVERIFY2(f.read(5).startsWith(c.magic), c.name);
    }
    QVERIFY(!w->ExportPicture(dir_.filePath(QStringLiteral("g.bmpx"))));

    // File/Export: the chosen type gives the extension.
    const QString chosen = dir_.filePath(QStringLiteral("through-dialog"));
    SetGraphDialogRunner([&](QDialog& d) {
      auto& fd = static_cast<QFileDialog&>(d);
      fd.selectNameFilter(QStringLiteral("PDF Document (*.pdf)"));
      fd.selectFile(chosen);
      d.done(QDialog::Accepted);  // the dialog's own checks are not what is tested here
      return fd.result();
    });
    QVERIFY(RunGraphCommand(cmd::kExport, context_));
    QVERIFY(QFile::exists(chosen + QStringLiteral(".pdf")));

    // The curve data as CSV through the same command: a header and one row per sample.
    SetGraphDialogRunner([&](QDialog& d) {
      auto& fd = static_cast<QFileDialog&>(d);
      fd.selectNameFilter(QStringLiteral("Comma Separated Values (*.csv)"));
      fd.selectFile(chosen);
      d.done(QDialog::Accepted);
      return d.result();
    });
    QVERIFY(RunGraphCommand(cmd::kExport, context_));
    QFile csv(chosen + QStringLiteral(".csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(csv.readAll().count('\n') >= 40);
    QVERIFY(rec_.messages.empty());

    // An unwritable place is reported, not passed over.
    SetGraphDialogRunner([&](QDialog& d) {
      auto& fd = static_cast<QFileDialog&>(d);
      fd.selectFile(dir_.filePath(QStringLiteral("missing/folder/x.svg")));
      d.done(QDialog::Accepted);  // the dialog's own checks are not what is tested here
      return fd.result();
    });
    RunGraphCommand(cmd::kExport, context_);
    QCOMPARE(rec_.messages.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(rec_.messages[0].text).contains(QStringLiteral("missing/folder")));

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir_.filePath(QStringLiteral("printed.pdf")));
    QVERIFY(w->Print(printer));
    QFile printed(dir_.filePath(QStringLiteral("printed.pdf")));
    QVERIFY(printed.open(QIODevice::ReadOnly));
    QVERIFY(printed.read(5) == "%PDF-");
  }

  void removingAShownCurveClosesTheGraph() {
    GraphWindow* w = OpenFirst({0, 1});
    QVERIFY(w);
    OpenFirst({1});
    QCOMPARE(area_->subWindowList().size(), 2);
    QVERIFY(ws_->stack().RemoveCurve(ws_->stack().at(0)));
    QTRY_COMPARE(area_->subWindowList().size(), 1);
    QCOMPARE(ws_->stack().at(0)->graphRefCount, 1u);
  }

  // Every kind of graph draws its curves; the pictures go to $VESK_GRAPH_SHOTS when it is set.
  void everyKindOfGraphDrawsItsCurves() {
    const QString shots = qEnvironmentVariableIsSet("VESK_GRAPH_SHOTS")
                              ? qEnvironmentVariable("VESK_GRAPH_SHOTS")
                              : dir_.path();
    ProgramPreferences().NullGap = 1;
    std::vector<float> f, m;
    for (int h = 1; h <= 25; ++h) {
      f.push_back(float(60 * h));
      m.push_back(h == 1 ? 100.f : float(20.0 / h));
    }
    auto spectrum = test::MakeSpectrum(f, m);
    spectrum->SetNames("/t/case.pl4", "case", "VA", "FFT", "", "", "SPEC");
    StackObject* spec = spectrum.get();
    QVERIFY(ws_->stack().AddCurve(std::move(spectrum), true));
    // A trend sampled every minute with a missing hour.
    std::vector<float> tx, ty;
    std::vector<double> stamps;
    for (int i = 0; i < 180; ++i) {
      if (i >= 60 && i < 120) continue;
      stamps.push_back(1.7e9 + 60.0 * i);
      tx.push_back(float(60 * i));
      ty.push_back(float(120 + 3 * std::sin(i / 10.0)));
    }
    auto trend = test::MakeWave(tx, ty);
    trend->xPrecise = stamps;
    trend->SetNames("/t/log.pqd", "log", "VRMS", "", "", "", "WAVE");
    StackObject* trendCurve = trend.get();
    QVERIFY(ws_->stack().AddCurve(std::move(trend), true));

    StackObject* va = ws_->stack().at(0);
    StackObject* vb = ws_->stack().at(1);
    struct Shot {
      const char* name;
      GraphLayout layout;
      std::vector<StackObject*> curves;
      bool yLog = false, polar = false;
    };
    const Shot cases[] = {
        {"superimposed", GraphLayout::Superimpose, {va, vb}},
        {"stacked-graphs", GraphLayout::StackedGraphs, {va, vb}},
        {"stacked-axes", GraphLayout::StackedAxes, {va, vb}},
        {"left-right", GraphLayout::LeftRightAxes, {va, vb}},
        {"log-spectrum", GraphLayout::Superimpose, {spec}, true},
        {"spectrum-bars", GraphLayout::Superimpose, {spec}},
        {"polar", GraphLayout::Superimpose, {va}, false, true},
        {"trend-date-gap", GraphLayout::Superimpose, {trendCurve}},
    };
    for (const Shot& c : cases) {
      GraphSelection sel;
      sel.layout = c.layout;
      sel.yLog = c.yLog;
      sel.polar = c.polar;
      std::vector<GraphWindow*> windows = OpenGraphs(sel, c.curves, context_);
      QCOMPARE(windows.size(), std::size_t(1));
      GraphWindow* w = windows[0];
      w->parentWidget()->resize(820, 560);
      w->view()->RedrawNow();
      const QImage image = w->grab().toImage();
      const QColor colour = w->chartModel()->subsets.at(0).color;
      int hits = 0;
      for (int y = 0; y < image.height(); y += 1)
        for (int x = 0; x < image.width(); x += 1)
          if (Near(image.pixelColor(x, y), colour)) ++hits;
      QVERIFY(image.save(shots + QStringLiteral("/graph-%1.png").arg(QString::fromLatin1(c.name))));
      QVERIFY2(hits > 20, c.name);
    }
    if (qEnvironmentVariableIsSet("VESK_GRAPH_SHOTS")) {
      // Zoom, crosshair and cursors on the superimposed graph, as a user does them.
      GraphWindow* w = OpenGraphs(GraphSelection{}, {va, vb}, context_).at(0);
      w->parentWidget()->resize(820, 560);
      GraphView* v = w->view();
      v->RedrawNow();
      QTest::mousePress(v, Qt::LeftButton, {}, At(v, 0.1, 9));
      QTest::mouseMove(v, At(v, 0.6, -9));
      QTest::mouseRelease(v, Qt::LeftButton, {}, At(v, 0.6, -9));
      v->RedrawNow();
      w->grab().save(shots + QStringLiteral("/graph-zoomed.png"));
      w->document().ToggleCrosshair();
      v->RedrawNow();
      QTest::mouseClick(v, Qt::LeftButton, {}, At(v, 0.25, 10));
      QTest::mouseClick(v, Qt::RightButton, {}, At(v, 0.5, 0));
      QTest::mouseMove(v, At(v, 0.375, 5));
      w->grab().save(shots + QStringLiteral("/graph-crosshair-cursors.png"));
      w->ExportPicture(shots + QStringLiteral("/graph-export.svg"));
      w->ExportPicture(shots + QStringLiteral("/graph-export.pdf"));
      w->ExportPicture(shots + QStringLiteral("/graph-export.png"));
    }
  }

  void commandsWithoutAGraphAreNotTaken() {
    QVERIFY(!RunGraphCommand(cmd::kCopy, context_));
    QVERIFY(!RunGraphCommand(cmd::kScale, context_));
    QVERIFY(!RunGraphCommand(cmd::kOpen, context_));
  }
};

QTEST_MAIN(GraphWindowTest)
#include "GraphWindowTest.moc"
