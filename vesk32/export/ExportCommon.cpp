/*
 * Helpers every export shares. They read options from preferences and wrap a cancellable progress
 * display that shows only for large exports. They also group curves by a shared X prefix, convert
 * Unix seconds to PQDIF time, and count the points every array really holds.
 */
#include "vesk32/export/ExportCommon.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/Messenger.h"
#include "vesk32/graphs/PreferenceSettings.h"

namespace vesk {

ExportOptions ExportOptions::From(const PreferenceSettings& prefs) {
  ExportOptions o;
  o.dateExport = prefs.DateExport != 0;
  o.baseFrequency = prefs.BaseFrequency;
  // Preference values outside 1..9 are clamped.
  o.pqdifCompressionLevel = std::clamp(prefs.PqdifCompressionLevel, 1, 9);
  return o;
}

ExportProgress::ExportProgress(std::string_view text, std::uint64_t values, const ExportOptions& options,
                               std::uint64_t range)
    : range_(std::max<std::uint64_t>(range != 0 ? range : values, 1)),
      shown_(values >= options.progressFrom) {
  if (shown_) CurrentMessenger().ProgressBegin("VESK Progress Indicator", text, range_);
}

ExportProgress::~ExportProgress() {
  if (shown_) CurrentMessenger().ProgressEnd();
}

bool ExportProgress::Update(std::uint64_t done) {
  // After a cancel the messenger is not asked again. `done` is clamped to the range.
  if (shown_ && !cancelled_) cancelled_ = !CurrentMessenger().ProgressUpdate(std::min(done, range_));
  return !cancelled_;
}

namespace {

// The X value a grid is compared by: a time-stamped trend's absolute stamp (two logs with the
// same offsets from different starts are different grids), else X at its best precision.
double GridX(const PlotableStackObject& c, std::size_t k) {
  return HasTimeStamps(c) ? c.xPrecise[k] : c.XAt(k);
}

}  // namespace

bool GridPrefixOf(const PlotableStackObject& a, const PlotableStackObject& b) {
  // The argument order does not matter; the shorter curve is compared against the longer one's
  // first points.
  const bool swap = UsablePoints(a) > UsablePoints(b);
  const PlotableStackObject& shorter = swap ? b : a;
  const PlotableStackObject& longer = swap ? a : b;
  const std::size_t n = UsablePoints(shorter), m = UsablePoints(longer);
  // An empty curve matches any grid.
  if (n == 0) return true;
  // A stamped and an unstamped curve never share a grid.
  if (HasTimeStamps(shorter) != HasTimeStamps(longer)) return false;
  const double span = std::fabs(GridX(longer, m - 1) - GridX(longer, 0));
  // Values stored as float carry rounding of their own size.
  const bool rounded = !shorter.HasPreciseX() || !longer.HasPreciseX();
  for (std::size_t k = 0; k < n; ++k) {
    const double p = GridX(shorter, k), q = GridX(longer, k);
    if (p == q) continue;
    // Example: over a 10 s span the tolerance is 1e-7 s, plus float rounding. The negated test
    // also fails NaN differences.
    double tol = 1e-8 * span;
    if (rounded) tol += 2.0 * FLT_EPSILON * std::max(std::fabs(p), std::fabs(q));
    if (!(std::fabs(p - q) <= tol)) return false;
  }
  return true;
}

// First fit: each curve joins the first group whose current time base it prefixes. It is never
// compared with the other members.
std::vector<GridGroup> GroupByGrid(CurveList curves) {
  std::vector<GridGroup> groups;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    GridGroup* home = nullptr;
    for (GridGroup& g : groups)
      if (GridPrefixOf(*curves[g.timeBase], *curves[i])) {
        home = &g;
        break;
      }
    if (!home) {
      groups.push_back(GridGroup{{}, i});
      home = &groups.back();
    }
    home->members.push_back(i);
    // A longer member becomes the time base; on a tie the earlier one stays.
    if (UsablePoints(*curves[i]) > UsablePoints(*curves[home->timeBase])) home->timeBase = i;
  }
  return groups;
}

bool HasTimeStamps(const PlotableStackObject& c) {
  // Stamps count only when `xPrecise` holds exactly `pointCount` values and there is at least one.
  return c.typeCode == kTypeTrend && c.xPrecise.size() == c.pointCount && c.pointCount > 0;
}

pqdif::TimestampPQDIF PqdifTimeOf(double unixSeconds) {
  // Floor keeps the seconds in [0, 86400) for negative times: -1 gives day -1 and 86399 seconds.
  double days = std::floor(unixSeconds / 86400.0);
  pqdif::TimestampPQDIF t;
  t.days = std::uint32_t(std::int64_t(days) + pqdif::TimestampPQDIF::kUnixEpochDay);
  t.seconds = unixSeconds - days * 86400.0;
  return t;
}

double UnixSecondsOf(const pqdif::TimestampPQDIF& t) {
  return t.ToUnixSeconds();
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n' || text.back() == '\v' || text.back() == '\f'))
    text.remove_suffix(1);
  return text;
}

std::uint32_t UsablePoints(const PlotableStackObject& c) {
  std::size_t n = c.pointCount;
  // A missing x or y array means no point is usable.
  if (!c.x || !c.y) return 0;
  n = std::min({n, c.x->size(), c.y->size()});
  if (c.z) n = std::min(n, c.z->size());
  if (c.HasPreciseX()) n = std::min(n, c.xPrecise.size());
  return std::uint32_t(n);
}

std::uint64_t ExportValueCount(CurveList curves) {
  std::uint64_t n = 0;
  for (const PlotableStackObject* c : curves) n += UsablePoints(*c);
  return n;
}

double ExportX(const PlotableStackObject& c, std::size_t k) {
  // For stamped trends the relative float X is written; the absolute stamps serve only the grid
  // comparison.
  return HasTimeStamps(c) ? double(c.x->samples[k]) : c.XAt(k);
}

}  // namespace vesk
