#pragma once
// A graph without windows: which stack curves it shows, how several curves are arranged, which
// quantity of each curve goes on each axis, the graph's own scale, grid and text settings, and
// the update hints its view redraws on. BuildPlan() resolves all of it into a GraphPlan (axes
// with their scales, one series of display values per curve, texts, colours), which
// GraphChartBuilder (vesk32/graphs/chart) turns into the chart that the screen, the printer and
// the files draw alike.
//
//   GraphDocument doc(prefs);                           // copies the global scale and grid
//   int id = doc.AddListener([&](GraphHint h) { view.OnUpdate(h); });
//   GraphSelection sel;                                 // as "Plot Quantity Select" returns it
//   sel.layout = GraphLayout::StackedGraphs;
//   doc.Init(sel, curves);                              // hint NewChart
//   GraphPlan plan = doc.BuildPlan();                   // what to draw
//   doc.Autoscale();                                    // hint ScaleChanged
//   doc.RemoveListener(id);
//
// The document does not own its curves (the stack does); it counts itself in each curve's
// graphRefCount while it shows it, so removing a curve from the stack asks the documents host to
// close this graph first (CurveDocumentHost). Background curves (magnitude-duration graphs) are
// the document's own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vesk32/graphs/PreferenceSettings.h"
#include "vesk32/graphs/QuantityExtraction.h"
#include "vesk32/graphs/ReadoutFormat.h"
#include "vesk32/graphs/ScaleCalculator.h"
#include "vesk32/graphs/ZoomMath.h"

namespace vesk {

class StackObject;
class PlotableStackObject;

// How several curves share a graph. AutoCreateWindows never reaches a document as a layout of
// several curves: it makes one graph per curve.
enum class GraphLayout : int {
  Superimpose = 0,
  StackedGraphs = 1,  // one plot area per curve, stacked in one column (at most 6 curves)
  StackedAxes = 2,    // one Y axis per curve, all in one plot area
  LeftRightAxes = 3,  // the first curve on the left Y axis, the second on the right one
  AutoCreateWindows = 4,
};

// What changed; the view redraws as the comment says.
enum class GraphHint : int {
  NewChart = 0,          // new graph or polar switched: make the chart anew, then as CurvesSet
  CurvesSet = 1,         // curves set, re-selected or changed: everything
  TextChanged = 2,       // texts only
  CrosshairToggled = 3,  // crosshair mode on or off
  GridChanged = 4,       // grid only
  ScaleChanged = 5,      // autoscale, zoom or scale settings
  DataRefreshed = 6,     // data re-read from disk: as CurvesSet but the scales are kept
  ChartProperties = 7,   // Edit Chart Properties
  CloseRequested = 8,    // a shown curve is leaving the stack: close the window (curves released)
};

// The choices of "Plot Quantity Select" for one graph.
struct GraphSelection {
  GraphLayout layout = GraphLayout::Superimpose;
  PlotQuantity xQuantity = PlotQuantity::Baseline;
  PlotQuantity yQuantity = PlotQuantity::Magnitude;
  bool xLog = false;
  bool xProb = false;
  bool yLog = false;
  bool polar = false;
};

// Legend positions (the values the Text dialog stores).
inline constexpr int kLegendAbove = 0, kLegendBelow = 1, kLegendLeft = 2, kLegendRight = 3, kLegendNone = 4;

// Text settings of a graph (the "Graph Text" dialog edits a copy and gives it back with SetTexts).
struct GraphTextSettings {
  std::string title;    // at most 337 characters
  std::string xLabel;   // "X Axis" when the first curve has no unit for the X quantity
  std::string yLabel;   // "Y Axis" likewise; curves of several units: their units listed
  std::string y2Label;  // the right axis when superimposed curves of a second unit are drawn on it
  std::vector<std::string> legendTexts;  // one per curve (background curves included)
  std::vector<std::string> axisLabels;   // one per curve: short name, a blank and the unit text
  int legendPosition = kLegendAbove;
  bool useComments = false;
  bool useDataBlock = false;
  bool subtitlesAbove = true;
  std::string commentText;  // the first curve's comment lines joined by "\n"

  friend bool operator==(const GraphTextSettings&, const GraphTextSettings&) = default;
};

// Data range of the shown quantities (start inverted: min > max while there is no data).
struct GraphDataRange {
  double xMin = 3.4028235e38, xMax = -3.4028235e38;
  double yMin = 3.4028235e38, yMax = -3.4028235e38;
  std::vector<double> curveYMin, curveYMax;  // per curve, for stacked and left-right axes
  double xMinPositive = 3.4028235e38;        // smallest X above zero (log X axes; only with log X)
};

// ---------------------------------------------------------------------------------------------
// The resolved drawing of a graph, free of any window system. Colours are 0x00BBGGRR.

enum class GraphChartKind { XY, Polar, Bar3D };
enum class GraphAxisKind { Linear, Log, Probability, Date };
enum class GraphPlotMethod { Lines, Bars, Points };

struct GraphAxisLabel {
  double value = 0;  // axis units (probability: the quantile)
  std::string text;
};

struct GraphAxisPlan {
  GraphAxisKind kind = GraphAxisKind::Linear;
  // Axis units: data units for linear and log, normal quantiles for probability, days since
  // 1899-12-30 for date axes (polar X: degrees 0..360).
  double min = 0, max = 1;
  double gridUnit = 0;  // axis units between grid lines (log: 0, by decades)
  int minorTics = 0;    // minor intervals per grid unit
  std::string title;
  std::uint32_t color = 0;
  bool majorGrid = true, minorGrid = false;
  std::vector<GraphAxisLabel> customLabels;  // probability axes: the percent grid
  int area = 0;                              // Y axes: plot area counted from the top
  bool right = false;                        // Y axes: drawn at the right edge
};

// The values of one curve as drawn. Either uniform (x0 + i * dx, float Y: the big waveforms stay
// compact) or explicit points; null values (kNullValue, NullValue.h) are gaps.
struct GraphSeriesPlan {
  std::string legend;
  std::uint32_t color = 0;
  int lineStyle = 0;  // 0..11
  GraphPlotMethod method = GraphPlotMethod::Lines;
  double barWidth = 0;  // data units (bars)
  int yAxis = 0;
  bool background = false;  // a magnitude-duration background curve
  bool uniform = false;
  double x0 = 0, dx = 1;        // uniform
  std::vector<float> yUniform;  // uniform
  std::vector<double> x, y;     // points
  ReadoutCurve readout;         // units of the read-outs (name: the legend text)
  std::size_t Size() const { return uniform ? yUniform.size() : y.size(); }
};

struct GraphTriggerPlan {
  double x = 0;   // X axis units
  int area = -1;  // -1: every area
};

struct GraphSubtitle {
  std::string left, centre, right;
};

// The cells of a 3-D histogram (kind Bar3D): the magnitude bins run across as columns, the
// duration bins into the depth as rows (the shortest in front); values row after row.
struct GraphBar3DPlan {
  int rows = 0, columns = 0;
  std::vector<double> values;
  std::vector<std::string> rowLabels, columnLabels;
  std::string columnTitle, valueTitle, rowTitle;
};

struct GraphPlan {
  GraphChartKind kind = GraphChartKind::XY;
  // Window background, graph background, grid and tics, text, X axis, Y axes.
  std::uint32_t desktopColor = 0xFFFFFF, backgroundColor = 0xFFFFFF, foregroundColor = 0, textColor = 0,
                xAxisColor = 0, yAxisColor = 0;
  std::string title;
  std::vector<GraphSubtitle> subtitles;  // at most 10
  bool subtitlesAbove = true;
  std::string footerLeft, footerRight;
  int legendPosition = kLegendAbove;  // kLegendNone with a single curve
  GraphAxisPlan xAxis;
  std::vector<GraphAxisPlan> yAxes;
  int areaCount = 1;
  std::vector<GraphSeriesPlan> series;
  std::vector<GraphTriggerPlan> triggers;
  int gridStyle = 3;  // 0 thick, 1 thin, 2 dashed, 3 dotted
  bool gridInFront = false;
  bool crosshair = false;
  std::size_t pointCount = 0;  // the chart's point count (after the FilterPoints cap)
  GraphBar3DPlan bars3d;       // kind Bar3D only; empty when the blocks cannot be found
  bool Empty() const { return pointCount == 0; }
};

// A mouse zoom as the view reads it back: the new X range and the ranges of the Y axes of the
// zoomed area (axis index, min, max), in axis units.
struct GraphZoom {
  double xMin = 0, xMax = 0;
  struct Y {
    int axis = 0;
    double min = 0, max = 0;
  };
  std::vector<Y> y;
};

enum class ZoomAxis { X, Y };

// ---------------------------------------------------------------------------------------------

class GraphDocument {
 public:
  static constexpr std::size_t kMaxDisplayPoints = 3000;  // with FilterPoints
  static constexpr std::size_t kMaxStackedGraphs = 6;
  static constexpr std::size_t kMaxTextLength = 337;
  // X axis title of a graph whose X values are time stamps.
  static constexpr const char* kDateAxisTitle = "Date/Time";

  // Settings of new graphs come from `prefs` (copied: changing the preferences later does not
  // alter this graph).
  explicit GraphDocument(const PreferenceSettings& prefs);
  ~GraphDocument();  // releases the curves
  GraphDocument(const GraphDocument&) = delete;
  GraphDocument& operator=(const GraphDocument&) = delete;

  // --- listeners (the view) -----------------------------------------------------------------
  using Listener = std::function<void(GraphHint)>;
  int AddListener(Listener listener);
  void RemoveListener(int id);

  // --- set-up ------------------------------------------------------------------------------
  // New Graph: legend, comment and data-block options from the preferences, the global scale and
  // grid with the selection's polar / log / probability choices, then SetCurves; hint NewChart.
  // Curves that cannot be drawn (not plotable) are left out.
  void Init(const GraphSelection& selection, std::span<StackObject* const> curves);
  // Re-select: releases the previous curves (and background curves), takes the new ones, builds
  // texts and ranges; hint CurvesSet.
  void SetCurves(std::span<StackObject* const> curves);
  // Releases every curve without a hint (closing the document).
  void ReleaseCurves();

  // --- update hints from the stack -----------------------------------------------------------
  bool UsesCurve(const StackObject* curve) const;
  // Units, per-unit bases or names of a shown curve changed: texts and ranges rebuilt, hint
  // CurvesSet. False (and nothing) when the curve is not shown.
  bool CurveChanged(const StackObject* curve);
  // Refresh from Disk re-read shown curves: ranges rebuilt, scales kept; hint DataRefreshed.
  void DataRefreshed();
  // A shown curve is about to be deleted: the curves are released and CloseRequested sent.
  // False when the curve is not shown.
  bool CurveRemoved(const StackObject* curve);

  // --- commands ------------------------------------------------------------------------------
  void Autoscale();        // both axes back to autoscale, zoom dropped; hint ScaleChanged
  void ToggleCrosshair();  // hint CrosshairToggled
  // Scale dialog OK: the new record; hint NewChart when the polar choice changed, else
  // ScaleChanged.
  void SetScale(const ScaleSettings& scale);
  void SetGrid(const GridSettings& grid);         // hint GridChanged
  void SetTexts(const GraphTextSettings& texts);  // texts cut to 337 characters; hint TextChanged
  void EditChartProperties();                     // hint ChartProperties
  // A mouse zoom (not polar; with several Y axes only in LeftRightAxes): the ranges become a
  // manual scale with grid units from the scale calculator (a date X keeps its own steps);
  // hint ScaleChanged. False when zooming is not allowed here or a range is empty.
  // Stacked graphs and stacked axes zoom too: the X range is the one all panes share, each Y
  // range belongs to its own axis.
  bool Zoom(const GraphZoom& zoom);
  // Wheel zoom: the range of the X axis, or of Y axis `yAxis`, scaled by `factor` (below 1 zooms
  // in) around `at` (axis units), which stays under the mouse. One step of the zoom history, or
  // with newStep false part of the previous wheel step on the same axis (one turn of the wheel);
  // hint ScaleChanged. False (nothing changed) where zooming is not allowed.
  bool ZoomAt(double at, double factor, ZoomAxis axis, int yAxis = 0, bool newStep = true);
  // Pan by fractions of the visible ranges (positive: towards larger values): X for every pane,
  // Y of axis `yAxis`. A drag is one history step: its later moves pass newStep = false.
  bool Pan(double dx, double dy, int yAxis = 0, bool newStep = true);
  // Keeps `x` (X axis units) in view: when it lies outside the X range, the view pans so that it
  // stands kFollowMargin of the width inside the edge it passed. A pan like any other: one
  // history step, or with newStep false part of the previous pan (a held key). False when `x`
  // is in view already or the view cannot pan.
  bool FollowX(double x, bool newStep = true);
  static constexpr double kFollowMargin = 0.1;
  // The zoom history (zooms, pans, scale dialog and autoscale): exact earlier ranges back.
  bool ZoomBack();
  bool ZoomForward();
  bool CanZoomBack() const { return history_.CanBack(); }
  bool CanZoomForward() const { return history_.CanForward(); }
  static constexpr std::size_t kZoomHistoryLimit = 100;

  // --- state ---------------------------------------------------------------------------------
  const std::vector<PlotableStackObject*>& Curves() const { return curves_; }
  std::size_t CurveCount() const { return curves_.size(); }  // background curves included
  std::size_t BackgroundCount() const { return backgroundCount_; }
  std::size_t DataCurveCount() const { return dataCount_; }  // the curves from the stack
  GraphLayout Layout() const { return layout_; }
  PlotQuantity XQuantity() const { return xQuantity_; }
  PlotQuantity YQuantity() const { return yQuantity_; }
  const ScaleSettings& Scale() const { return scale_; }
  const GridSettings& Grid() const { return grid_; }
  const GraphTextSettings& Texts() const { return texts_; }
  const GraphDataRange& DataRange() const { return range_; }
  const PreferenceSettings& Preferences() const { return prefs_; }
  bool CrosshairMode() const { return crosshair_; }
  // Kinds from the first curve's type.
  bool IsBar() const { return isBar_; }
  bool Is3D() const { return is3D_; }
  bool IsMagDur() const { return isMagDur_; }
  bool IsDateX() const { return isDateX_; }
  bool HarmonicGridX() const { return harmonicGridX_; }
  bool HarmonicGridY() const { return harmonicGridY_; }
  bool IsPolar() const { return scale_.polar != 0; }
  // Number of Y axes: the curve count in StackedGraphs and StackedAxes, 2 in LeftRightAxes, else 1.
  int AxisCount() const;
  // The window title: the first curve's title text.
  std::string WindowTitle() const;
  // The Y axis curve i is drawn against (background curves: 0).
  int AxisOfCurve(std::size_t i) const;
  // Colour of curve i (0x00BBGGRR): curve colour i, in every layout.
  std::uint32_t CurveColor(std::size_t i) const;
  // Superimposed curves of exactly two units (quantity and prefix) with UnitAxes on: the first
  // unit on the left axis, the second on a right one.
  bool UnitAxesSplit() const;
  // X shows time stamps on a date axis (days since 1899-12-30). A manual or zoomed date range
  // is kept in the scale record as seconds since 1970.
  bool IsDateAxisX() const;

  // --- drawing -------------------------------------------------------------------------------
  // Axis scales as drawn: autoscaled from the data (scale calculator, with the axis flags) or the
  // stored manual settings. Units as GraphAxisPlan (date: days; probability: quantiles).
  GraphAxisPlan XAxis() const;
  GraphAxisPlan YAxis(int axis) const;
  // Everything to draw. Null gaps when NullGap is on and the curve has time stamps; decimation
  // to kMaxDisplayPoints when FilterPoints is on.
  GraphPlan BuildPlan() const;
  // As BuildPlan, but the series carry no samples (legend, colour, axis and method only): for a
  // view that draws the samples of an earlier plan again (see SamplesState).
  GraphPlan BuildPlanWithoutSamples() const;
  // What the drawn samples depend on besides the axes. While it stays equal, a zoom or pan has
  // only moved the axes and the samples of an earlier plan are still the ones to draw.
  struct SamplesKey {
    std::uint64_t generation = 0;  // bumped by every hint that may change the curves or their values
    PlotQuantity x = PlotQuantity::Baseline, y = PlotQuantity::Magnitude;
    bool probX = false, polar = false, dateX = false;
    int nullGap = 0, filterPoints = 0;
    friend bool operator==(const SamplesKey&, const SamplesKey&) = default;
  };
  SamplesKey SamplesState() const;
  // Subtitle lines from the comment text and the data block (at most 10).
  std::vector<GraphSubtitle> SubtitleLines() const;

  // Background curves of magnitude-duration graphs: given the background choice (MagDur, 0..5),
  // the curves to draw behind the data. Set once by the statistics curves; unset: none.
  using BackgroundProvider = std::function<std::vector<std::unique_ptr<PlotableStackObject>>(int magDur)>;
  static void SetBackgroundProvider(BackgroundProvider provider);

 private:
  void Notify(GraphHint hint);
  void TakeCurves(std::span<StackObject* const> curves);
  void BuildTexts();
  void BuildRanges();
  void BuildUnitGroups();
  std::string AutoYLabel(bool split) const;
  void SetKinds();
  bool RefuseOn3D(const char* text) const;
  GraphSeriesPlan SeriesOf(std::size_t index, std::size_t chartPoints) const;
  ReadoutCurve ReadoutOf(std::size_t index) const;
  GraphPlan MakePlan(bool withSamples) const;
  // The cells, labels and titles of a 3-D histogram; empty when its blocks cannot be found.
  GraphBar3DPlan Bar3DOf(const PlotableStackObject& curve) const;
  static AxisScale ManualLinear(double lo, double hi, double grid, unsigned tics, bool harmonic);
  static AxisScale ManualLog(double lo, double hi);
  bool ZoomAllowed() const;
  bool ApplyZoom(const GraphZoom& zoom, bool setX);

  PreferenceSettings prefs_;
  std::vector<PlotableStackObject*> curves_;
  std::vector<std::unique_ptr<PlotableStackObject>> background_;
  std::size_t backgroundCount_ = 0;
  std::size_t dataCount_ = 0;
  GraphLayout layout_ = GraphLayout::Superimpose;
  PlotQuantity xQuantity_ = PlotQuantity::Baseline;
  PlotQuantity yQuantity_ = PlotQuantity::Magnitude;
  ScaleSettings scale_;
  GridSettings grid_;
  GraphTextSettings texts_;
  GraphDataRange range_;
  bool crosshair_ = false;
  bool isBar_ = false, is3D_ = false, isMagDur_ = false, isDateX_ = false;
  bool harmonicGridX_ = false, harmonicGridY_ = false;
  // The units of the data curves' Y quantity, each once, in order of first appearance
  // ("Voltage (kV)", "Voltage (V)", "Current (A)"), and the unit of each data curve.
  std::vector<std::string> unitGroups_;
  std::vector<int> unitGroupOfCurve_;
  std::string unitList_;  // "Voltage (kV, V), Current (A)"
  // Manual ranges of the right axis after a zoom in LeftRightAxes (the record has one Y).
  bool rightZoomed_ = false;
  double rightMin_ = 0, rightMax_ = 0, rightGrid_ = 0;
  unsigned rightTics_ = 0;
  // Zoomed ranges at full precision beside the float record (see Precise in the source).
  std::pair<double, double> zoomX_{0, 0}, zoomY_{0, 0};
  bool zoomXValid_ = false, zoomYValid_ = false;
  // Zoomed Y ranges of each axis of stacked graphs and stacked axes (unset: the axis's own scale).
  struct AxisZoom {
    bool valid = false;
    double min = 0, max = 0, grid = 0;
    unsigned tics = 0;
  };
  std::vector<AxisZoom> axisZoom_;
  // Everything a zoom changes, as it was: Back restores it bit for bit.
  struct ZoomSnapshot {
    ScaleSettings scale;
    bool rightZoomed = false;
    double rightMin = 0, rightMax = 0, rightGrid = 0;
    unsigned rightTics = 0;
    std::pair<double, double> zoomX{0, 0}, zoomY{0, 0};
    bool zoomXValid = false, zoomYValid = false;
    std::vector<AxisZoom> axisZoom;
  };
  ZoomSnapshot Snapshot() const;
  void Restore(const ZoomSnapshot& s);
  void ClearZoom();
  BoundedHistory<ZoomSnapshot> history_{kZoomHistoryLimit};
  // What made the last history step, so that the later moves of one drag or the notches of one
  // turn of the wheel extend it: 0 none, 1 pan, 2 wheel on X, 3 + axis wheel on that Y axis.
  int lastStep_ = 0;
  struct ListenerEntry {
    int id;
    Listener fn;
  };
  std::vector<ListenerEntry> listeners_;
  std::uint64_t samplesGeneration_ = 0;
  int nextListener_ = 1;
};

}  // namespace vesk
