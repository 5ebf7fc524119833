// `vesk plot FILE [--select TEXT]... [--layout superimpose|stacked|axes|leftright] [--x FROM:TO]
// [--y FROM:TO] [--log-x] [--log-y] [--magdur 0..5|none] [--size WxH] -o OUT.(png|svg|pdf)`: loads
// the chosen quantities (all by default) and draws them in one graph, as the viewer's graph window
// would, into an image file.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/Utf8Text.h"
#include "cli/Commands.h"
#include "cli/GraphCli.h"
#include "cli/ReaderCli.h"
#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/graphs/ProbabilityScale.h"
#include "vesk32/graphs/ScaleCalculator.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace {

// The search for the colon starts at index 1, so "-5:10" splits into "-5" and "10". Both parts
// must be finite and TO must exceed FROM, so "3:3" is refused. from and to are already written
// before the finiteness and order check fails.
bool ParseRange(const std::string& s, double& from, double& to) {
  const std::size_t colon = s.find(':', 1);  // a leading minus is part of FROM
  if (colon == std::string::npos) return false;
  const std::string a = s.substr(0, colon), b = s.substr(colon + 1);
  const std::optional<double> f = vesk::ParseDouble(a), t = vesk::ParseDouble(b);
  if (!f || !t) return false;
  from = *f;
  to = *t;
  return std::isfinite(from) && std::isfinite(to) && to > from;
}

// Maps the four accepted words to layouts and leaves layout untouched when it returns false.
bool ParseLayout(const std::string& s, vesk::GraphLayout& layout) {
  using vesk::GraphLayout;
  if (s == "superimpose")
    layout = GraphLayout::Superimpose;
  else if (s == "stacked")
    layout = GraphLayout::StackedGraphs;
  else if (s == "axes")
    layout = GraphLayout::StackedAxes;
  else if (s == "leftright")
    layout = GraphLayout::LeftRightAxes;
  else
    return false;
  return true;
}

// A range on the command line is in the units the axis shows; a date axis takes seconds since
// 1970 (UTC) and a probability axis percent or fractions like its data.
double ToAxisUnits(const vesk::GraphDocument& doc, double v) {
  // The probability factor is derived from the data's largest X, so it follows whether the data is
  // stored as percent or as fractions.
  if (doc.IsDateAxisX()) return vesk::SecondsToDateDays(v);
  if (doc.Scale().probX) return vesk::ProbabilityToAxis(v, vesk::ProbabilityFactor(doc.DataRange().xMax));
  return v;
}

// The harmonic options are the same ones load uses, and ChoiceFromCommandLine reads them. The
// graph options are parsed in CmdPlot itself.
constexpr vesk::OptionSpec kOptions[] = {
    vesk::cli::kSelectOption,
    vesk::cli::kModeOption,
    vesk::cli::kGroupOption,
    vesk::cli::kFundamentalOption,
    vesk::cli::kBaseFrequencyOption,
    vesk::cli::kSpectraOption,
    vesk::cli::kScansOption,
    vesk::cli::kForceOption,
    {"--layout", "", "superimpose|stacked|axes|leftright",
     "how the curves share the graph (default superimpose)"},
    {"--x", "", "FROM:TO", "the X axis range"},
    {"--y", "", "FROM:TO", "the (left) Y axis range"},
    {"--log-x", "", "", "a logarithmic X axis (magnitude-duration graphs want one)"},
    {"--log-y", "", "", "a logarithmic Y axis"},
    {"--magdur", "", "0..5|none",
     "the tolerance curves behind magnitude-duration graphs: 0 CBEMA (default), 1 ITIC, 2 SEMI, "
     "3 DPDT relay, 4 24 V DC power supply, 5 PLC, none"},
    {"--size", "", "WxH", "the image size in pixels (default 640x480; SVG and PDF at 96 dpi)"},
    {"--out", "-o", "OUT", "the image to write: .png, .svg or .pdf", vesk::kRequired},
};

}  // namespace

// The summary's note on units refers to ToAxisUnits, which converts --x values for date and
// probability axes.
const vesk::CommandSpec vesk::cli::kPlotCommand{
    .name = "vesk plot",
    .operands = "FILE",
    .minOperands = 1,
    .maxOperands = 1,
    .synopsis =
        "FILE [--select TEXT]... [harmonic options] [--force] [--layout superimpose|stacked|axes|leftright] "
        "[--x FROM:TO] [--y FROM:TO] [--log-x] [--log-y] [--magdur 0..5|none] [--size WxH] "
        "-o OUT.(png|svg|pdf)",
    .summary =
        "Loads the chosen quantities (all by default) and draws them as one graph, as the viewer would.\n"
        "Harmonic simulation results take the options of 'vesk load' (--mode, --group, ...).\n"
        "Ranges are in the units the axis shows (ms for waveforms, seconds since 1970 for time stamps).",
    .options = kOptions};

// Every option is checked, together with whether graphs can be drawn and the output extension,
// before the file is loaded. The drawable curves then go into a GraphDocument, an optional zoom is
// applied, and the image is written. On success the output path is printed.
int vesk::cli::CmdPlot(Args args) {
  ParsedCommandLine cl;
  if (auto done = ParseArgs(kPlotCommand, args, cl)) return *done;
  const std::string& file = cl.operands[0];
  // This is dereferenced without a check and relies on --out being declared kRequired.
  const std::string out = *cl.Value("--out");
  LoadChoice choice;
  if (auto reason = ChoiceFromCommandLine(cl, choice)) return Fail("plot: " + *reason);
  GraphSelection selection;
  bool hasX = false, hasY = false;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  ImageSize size;
  if (const std::string* v = cl.Value("--layout"); v && !ParseLayout(*v, selection.layout))
    return Fail("plot: --layout needs superimpose, stacked, axes or leftright");
  // The third character tells "--x" from "--y" and picks which pair of bounds and which flag to
  // fill.
  for (const char* axis : {"--x", "--y"}) {
    const std::string* v = cl.Value(axis);
    if (!v) continue;
    const bool isX = axis[2] == 'x';
    if (!ParseRange(*v, isX ? x0 : y0, isX ? x1 : y1))
      return Fail("plot: " + std::string(axis) + " needs FROM:TO (two numbers, FROM < TO)");
    (isX ? hasX : hasY) = true;
  }
  selection.xLog = cl.Has("--log-x");
  selection.yLog = cl.Has("--log-y");
  PreferenceSettings prefs;
  if (const std::string* v = cl.Value("--magdur")) {
    const std::optional<int> n = ParseInteger<int>(*v);
    if (*v != "none" && (!n || *n < 0 || *n > 5))
      return Fail("plot: --magdur needs 0, 1, 2, 3, 4, 5 or none");
    // n is dereferenced only when the value is not "none", and the check above has already ensured
    // n is in 0..5 in that case.
    prefs.MagDur = *v == "none" ? -1 : *n;  // any value outside 0..5 draws no tolerance curve
  }
  // Without --size, the default-constructed ImageSize is used.
  if (const std::string* v = cl.Value("--size"); v && !ParseImageSize(*v, size))
    return Fail("plot: --size needs WxH in pixels (16..20000 each)");
  // This check runs before anything is loaded, so a build without graphs fails fast and reads no
  // file.
  if (!CanDrawGraphs())
    return Fail("plot: this build has no chart component (build with the GUI to draw graphs)");
  if (out.empty()) return Fail("plot: -o needs an output file");
  const std::string ext = ExtensionOf(out);
  if (ext != "png" && ext != "svg" && ext != "pdf")
    return Fail("plot: '" + out + "' must end in .png, .svg or .pdf");

  CliMessenger messenger("plot", cl.Has(kForceOption.name));
  ScopedMessenger scope(messenger);
  Workspace ws;
  if (auto reason = LoadForCli(ws, file, choice)) return Fail("plot: " + *reason);
  std::vector<StackObject*> curves;
  for (StackObject* c : ws.stack().Snapshot())
    if (dynamic_cast<PlotableStackObject*>(c)) curves.push_back(c);
  if (curves.empty())
    return NothingLoaded(messenger, "plot: no curve that can be drawn was loaded from '" + file + "'");
  // The stacked-graph limit is checked against the filtered curves, not against everything that
  // was loaded.
  if (selection.layout == GraphLayout::StackedGraphs && curves.size() > GraphDocument::kMaxStackedGraphs)
    return Fail("plot: Only 6 items may be selected for viewing in a stacked graph.");

  GraphDocument doc{prefs};
  // Init must run first, because XAxis, AxisCount and Layout below read what it set up.
  doc.Init(selection, curves);
  if (hasX || hasY) {
    // As a mouse zoom, which keeps dates to the second: the left axis (left and right: the right
    // one stays autoscaled); stacked graphs and stacked axes: the same range on every Y axis.
    GraphZoom zoom;
    // When only --y is given, the X bounds of the current axis plan are reused unchanged.
    const GraphAxisPlan x = doc.XAxis();
    zoom.xMin = hasX ? ToAxisUnits(doc, x0) : x.min;
    zoom.xMax = hasX ? ToAxisUnits(doc, x1) : x.max;
    const bool stacked =
        doc.Layout() == GraphLayout::StackedGraphs || doc.Layout() == GraphLayout::StackedAxes;
    // Without --y no Y axis is zoomed. With --y, a stacked layout with three axes gets entries 0,
    // 1 and 2 with the same range, and any other layout gets only axis 0.
    const int yAxes = hasY ? (stacked ? doc.AxisCount() : 1) : 0;
    for (int a = 0; a < yAxes; ++a) zoom.y.push_back({a, y0, y1});
    // The check is on converted units, so a conversion that yields reversed bounds or NaN is
    // refused too, because !(NaN > x) holds.
    if (!(zoom.xMax > zoom.xMin)) return Fail("plot: --x lies outside what this axis can show");
    // If Zoom refuses, the scale is set directly instead. The command-line numbers become fixed
    // limits, with the grid unit and minor tics taken from a linear scale over that range.
    if (!doc.Zoom(zoom)) {
      ScaleSettings s = doc.Scale();
      if (hasX) {
        const AxisScale a = ScaleCalculator::Linear(x0, x1, false, false, doc.HarmonicGridX());
        // autoX is set to 0 together with the explicit limits. The values are narrowed to float
        // here, as are the grid and tic values.
        s.autoX = 0;
        s.minX = static_cast<float>(x0);
        s.maxX = static_cast<float>(x1);
        s.gridX = static_cast<float>(a.gridUnit);
        s.ticX = static_cast<unsigned>(a.minorTics);
      }
      if (hasY) {
        const AxisScale a = ScaleCalculator::Linear(y0, y1, false, false, doc.HarmonicGridY());
        s.autoY = 0;
        s.minY = static_cast<float>(y0);
        s.maxY = static_cast<float>(y1);
        s.gridY = static_cast<float>(a.gridUnit);
        s.ticY = static_cast<unsigned>(a.minorTics);
      }
      // Only the axes that were given change, because s starts as a copy of the current scale.
      doc.SetScale(s);
    }
  }
  // WriteGraph yields a reason only on failure. The image format follows the extension checked
  // earlier.
  if (auto reason = WriteGraph(doc, out, size)) return Fail("plot: " + *reason);
  // The path is printed with escapes made visible, as a confirmation of what was written.
  std::printf("%s\n", VisibleText(out).c_str());
  return ExitCode(messenger);
}
