/*
 * Builds the three COMTRADE texts of a graph's curves from one plan. MakePlan groups the curves by
 * X grid and refuses several grids; otherwise it takes the group's longest curve as the time base
 * and derives the timing and the per-channel scales from it. HeaderText, ConfigText and EmitDat
 * turn that plan into the .hdr, .cfg and .dat texts. ComtradeBytes collects them in memory.
 * WriteComtrade opens all three atomic files before writing any, discards every one on cancel, and
 * commits the data first and the configuration last.
 */
#include "vesk32/export/ComtradeExport.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "base/StringTable.h"
#include "base/Utf8Text.h"
#include "vesk32/export/AtomicFile.h"
#include "vesk32/stack/AxisUnit.h"

namespace vesk {
namespace {

// Caps the .dat stamps. It also decides whether a uniform grid fits in microseconds and how coarse
// the non-uniform multiplier must be.
constexpr double kMaxStamp = 9999999999.0;  // ten digits
// WriteComtrade refuses longer lists before any planning.
constexpr std::size_t kMaxChannels = 999999;

// A comma would split the comma-separated field, and bytes below 0x20 (including CR and LF) would
// break the line. UTF-8 bytes are 0x80 or above, so they pass unchanged.
std::string CleanField(std::string text, std::size_t limit) {
  for (char& c : text)
    if (c == ',' || static_cast<unsigned char>(c) < 0x20) c = '_';
  // The limits are the file's, in bytes; the cut still ends on a whole character.
  return std::string(Utf8CutBytes(text, limit));
}

// "dd/mm/yyyy,hh:mm:ss.000000", the date order of the 1999 revision.
std::string LocalStamp(std::time_t t) {
  std::tm tm{};
  // The struct is zeroed first; the fields are read as local time.
  localtime_r(&t, &tm);
  char buf[64];
  // Only whole seconds are known, so the microseconds are always zero. tm_mon counts from 0 and
  // tm_year from 1900.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d,%02d:%02d:%02d.000000", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// A reader recovers value = a * raw + b. An `a` of 0 means a constant curve or no finite value,
// and every raw sample is then written as 0.
struct ChannelScale {
  double a = 0.0, b = 0.0;
};

ChannelScale ScaleOf(const PlotableStackObject& c, std::uint32_t n) {
  double lo = INFINITY, hi = -INFINITY;
  for (std::uint32_t k = 0; k < n; ++k) {
    double v = c.y->samples[k];
    if (!std::isfinite(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // With no finite value, lo stays +inf and hi -inf, so the test fails and the scale is {0, 0}.
  if (!(lo <= hi)) return {};
  return {(hi - lo) / 65535.0, lo};
}

// Writes the rows to `sink`; false when the user cancelled through `progress`.
template <typename Sink>
bool EmitDat(CurveList curves, const PlotableStackObject& timeBase, const ComtradeTiming& timing,
             const std::vector<ChannelScale>& scales, const std::vector<std::uint32_t>& points,
             ExportProgress* progress, Sink&& sink) {
  // Rows are gathered here and handed to `sink` in blocks of at least 64 KiB.
  std::string line;
  char buf[32];
  const std::uint32_t rows = UsablePoints(timeBase);
  for (std::uint32_t k = 0; k < rows; ++k) {
    // Stamp = (X - origin) / unit, rounded. Example: uniform timing with unit 1e-6 and X = origin
    // + 0.0025 gives 2500.
    double stamp = std::nearbyint((ExportX(timeBase, k) - timing.origin) / timing.unit);
    stamp = std::clamp(stamp, 0.0, kMaxStamp);
    // Sample numbers count from 1.
    std::snprintf(buf, sizeof buf, "%u,%lld", k + 1, static_cast<long long>(stamp));
    line += buf;
    for (std::size_t i = 0; i < curves.size(); ++i) {
      line += ',';
      // Past a shorter curve's end the comma is still written, so every row keeps one field per
      // channel.
      if (k >= points[i]) continue;
      double v = curves[i]->y->samples[k];
      // Missing values (and a cut-off curve) are left blank.
      if (!std::isfinite(v)) continue;
      const ChannelScale& s = scales[i];
      // A constant 5 has a = 0 and b = 5, so raw 0 reads back as 5. Otherwise the raw value is
      // clamped to the 16-bit range before rounding.
      long long raw = s.a > 0 ? std::llround(std::clamp((v - s.b) / s.a, 0.0, 65535.0)) : 0;
      std::snprintf(buf, sizeof buf, "%lld", raw);
      line += buf;
    }
    line += "\r\n";
    // Progress is reported only at a flush, as rows done times channels. A false Update stops the
    // export after earlier blocks have already reached `sink`.
    if (line.size() >= (1u << 16)) {
      sink(line);
      line.clear();
      if (progress && !progress->Update(std::uint64_t(k) * curves.size())) return false;
    }
  }
  // Flushes the last partial block.
  if (!line.empty()) sink(line);
  return true;
}

// Free-text header with LF line ends. An empty loaded title falls back to "VESK". Only curves with
// comments get a section, one indented line per comment.
std::string HeaderText(CurveList curves) {
  std::string title(LoadString(kIdsTitle));
  if (title.empty()) title = "VESK";
  std::string s = "This file was created by the " + title + ",\n";
  s += "a program for the visualization of time and frequency\n";
  s += "domain data from measurement and simulation tools.\n";
  s += "VESK is made by the VESK developers.\n";
  s += "\n";
  for (const PlotableStackObject* c : curves) {
    if (c->comments.empty()) continue;
    s += "Comments for Stack Item: " + c->DescribeRow(false) + "\n";
    for (const InternedText& line : c->comments) s += "    " + line.str() + "\n";
    s += "\n";
  }
  return s;
}

std::string ConfigText(CurveList curves, const ComtradeTiming& timing,
                       const std::vector<ChannelScale>& scales, std::uint32_t samples,
                       const ExportOptions& options) {
  // Station name, recording id and revision year.
  std::string s = "VESK,0,1999\r\n";
  // Total channel count, the same count of analog channels, and zero digital channels.
  s += std::to_string(curves.size()) + "," + std::to_string(curves.size()) + "A,0D\r\n";
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const PlotableStackObject& c = *curves[i];
    // Analog channel line: index, id, empty phase, circuit component, unit, a, b, skew, min, max,
    // primary, secondary, and P or S.
    s += std::to_string(i + 1) + "," + ComtradeChannelId(c) + ",,VESK OUTPUT,";
    s += CleanField(QuantityTextOf(c.units[1].quantityId).abbreviation, 32) + ",";
    AppendShortest(s, scales[i].a);
    s += ",";
    AppendShortest(s, scales[i].b);
    s += ",";
    // Every channel gets the same skew, taken from the timing.
    AppendShortest(s, timing.skew);
    s += ",0,65535,";
    AppendShortest(s, c.primaryRatio);
    s += ",";
    AppendShortest(s, c.secondaryRatio);
    s += ",";
    // Any side other than 'S' or 's' is written as 'P'.
    s += (c.ratioSide == 'S' || c.ratioSide == 's') ? 'S' : 'P';
    s += "\r\n";
  }
  AppendShortest(s, options.baseFrequency);
  s += "\r\n";
  // Uniform: one rate, then "rate,samples". Otherwise zero rates, then "0,samples". `samples` is
  // the time base's row count.
  if (timing.uniform) {
    s += "1\r\n";
    AppendShortest(s, timing.rate);
  } else {
    s += "0\r\n0";
  }
  s += "," + std::to_string(samples) + "\r\n";
  // Taken once, so the first-data time and the trigger time are identical.
  const std::string now = LocalStamp(options.Now());
  s += now + "\r\n" + now + "\r\n";
  s += "ASCII\r\n";
  // Plain decimals ("1.0", "0.001"): the multiplier is a power of ten.
  char buf[64];
  // Fixed notation can drop the point: 1.0 gives "1" and becomes "1.0"; 0.001 stays "0.001".
  auto r = std::to_chars(buf, buf + sizeof buf, timing.multiplier, std::chars_format::fixed);
  std::string m(buf, r.ptr);
  if (m.find('.') == std::string::npos) m += ".0";
  s += m + "\r\n";
  return s;
}

// The value with the fewest significant digits within `relative` of `v`: float X values hold
// a 1 ms grid as 0.001000000047..., whose rate is 1000, not 999.99999.
double RoundToPrecision(double v, double relative) {
  // Tries 1 to 16 significant digits and returns the first rounding within the tolerance, else `v`
  // itself. Example: 999.99995 with a relative tolerance of about 2.4e-7 already passes at one
  // digit ("1e+03" is 1000, off by 0.00005).
  for (int digits = 1; digits < 17; ++digits) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
    double rounded = 0;
    std::from_chars(buf, r.ptr, rounded);
    if (std::fabs(rounded - v) <= std::fabs(v) * relative) return rounded;
  }
  return v;
}

// When `error` is set, only `points` is filled. `points` follows the curve list; `samples` is the
// row count of the .dat.
struct Plan {
  ComtradeTiming timing;
  std::vector<ChannelScale> scales;
  std::vector<std::uint32_t> points;
  const PlotableStackObject* timeBase = nullptr;
  std::uint32_t samples = 0;
  std::string error;
};

Plan MakePlan(CurveList curves) {
  Plan p;
  // Filled before the empty check, so `points` always has one entry per curve.
  for (const PlotableStackObject* c : curves) p.points.push_back(UsablePoints(*c));
  // An empty list leaves `timeBase` null: the texts get zero channels and the .dat no rows.
  if (curves.empty()) return p;
  const std::vector<GridGroup> groups = GroupByGrid(curves);
  // The message names only the first curve of the second group and the first curve of the first
  // group.
  if (groups.size() > 1) {
    const GridGroup& other = groups[1];
    p.error = "COMTRADE has one time base, but '" + curves[other.members[0]]->TitleText(256) +
              "' is not sampled at the X values of '" + curves[groups[0].members[0]]->TitleText(256) +
              "': export curves of different X grids separately (or as text or PQDIF)";
    return p;
  }
  // The longest curve of the group; every other curve is paired with it by sample index.
  p.timeBase = curves[groups[0].timeBase];
  p.samples = UsablePoints(*p.timeBase);
  p.timing = ComtradeTimingOf(*p.timeBase);
  for (std::size_t i = 0; i < curves.size(); ++i) p.scales.push_back(ScaleOf(*curves[i], p.points[i]));
  return p;
}

}  // namespace

// Zero usable points return the default timing: not uniform, multiplier 1, origin 0.
ComtradeTiming ComtradeTimingOf(const PlotableStackObject& first) {
  ComtradeTiming t;
  const std::uint32_t n = UsablePoints(first);
  if (n == 0) return t;
  double lo = INFINITY, hi = -INFINITY, minStep = INFINITY;
  for (std::uint32_t k = 0; k < n; ++k) {
    double x = ExportX(first, k);
    if (!std::isfinite(x)) continue;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
    if (k > 0) {
      double step = x - ExportX(first, k - 1);
      // `minStep` is the smallest positive step between neighbours, from finite pairs only.
      if (step > 0) minStep = std::min(minStep, step);
    }
  }
  // With no finite X the range collapses to 0.
  if (!(lo <= hi)) lo = hi = 0.0;
  const double x0 = ExportX(first, 0);

  if (n >= 2 && std::isfinite(x0)) {
    // The mean step between the first and the last X.
    double dt = (ExportX(first, n - 1) - x0) / double(n - 1);
    // Float X values carry rounding of their own size: a grid is uniform within that.
    double tol =
        0.01 * dt + (first.HasPreciseX() ? 0.0 : 4.0 * FLT_EPSILON * std::max(std::fabs(lo), std::fabs(hi)));
    // The span from x0 must fit ten digits in microseconds, because EmitDat stamps uniform rows
    // from x0 in units of 1e-6.
    bool uniform = dt > 0 && std::isfinite(dt) && (hi - x0) * 1e6 <= kMaxStamp;
    for (std::uint32_t k = 0; uniform && k < n; ++k)
      uniform = std::fabs(ExportX(first, k) - (x0 + double(k) * dt)) <= tol;
    if (uniform) {
      t.uniform = true;
      // Precise X values allow only 1e-14. Float X values allow their rounding at the largest
      // magnitude, relative to the span.
      t.rate = RoundToPrecision(1.0 / dt,
                                first.HasPreciseX()
                                    ? 1e-14
                                    : 2.0 * FLT_EPSILON * std::max(std::fabs(lo), std::fabs(hi)) / (hi - lo));
      t.multiplier = 1.0;
      t.origin = x0;
      t.unit = 1e-6;
      // With x0 as the skew, stamps start at 0 while readers applying the skew get the original
      // times.
      t.skew = x0 * 1e6;
      return t;
    }
  }

  // Critical time stamps count from 0, or from the earliest X when that is negative. The
  // multiplier is 10^e: coarser while the range needs more than ten digits, finer (down to
  // picoseconds) while steps would be under a thousand units and the range still fits.
  t.origin = std::min(0.0, lo);
  const double range = hi - t.origin;
  int e = 0;
  auto units = [&](int exp) { return 1e-6 * std::pow(10.0, exp); };
  while (range / units(e) > kMaxStamp && e < 12) ++e;
  while (e > -6 && std::isfinite(minStep) && minStep / units(e) < 1000.0 && range / units(e - 1) <= kMaxStamp)
    --e;
  const double m = std::pow(10.0, e);
  t.multiplier = m;
  t.unit = 1e-6 * m;
  // Origin in stamp units; zero or negative by construction.
  t.skew = t.origin / t.unit;
  return t;
}

std::string ComtradeChannelId(const PlotableStackObject& c) {
  return CleanField(c.DescribeRow(false), 64);
}

// Only '/' separates folders. A dot before the last slash belongs to a folder, so "a.b/c" is
// returned unchanged.
std::string PathWithoutExtension(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// The same plan and texts as WriteComtrade, kept in memory, without progress.
ComtradeTexts ComtradeBytes(CurveList curves, const ExportOptions& options) {
  ComtradeTexts out;
  const Plan p = MakePlan(curves);
  if (!p.error.empty()) {
    out.error = p.error;
    return out;
  }
  out.hdr = HeaderText(curves);
  out.cfg = ConfigText(curves, p.timing, p.scales, p.samples, options);
  if (p.timeBase)
    EmitDat(curves, *p.timeBase, p.timing, p.scales, p.points, nullptr,
            [&](const std::string& s) { out.dat += s; });
  return out;
}

ExportResult WriteComtrade(const std::string& path, CurveList curves, const ExportOptions& options) {
  if (curves.size() > kMaxChannels) return ExportResult::Fail("COMTRADE holds at most 999999 channels");
  // Refused before any file is created.
  const Plan p = MakePlan(curves);
  if (!p.error.empty()) return ExportResult::Fail(p.error);
  const std::string base = PathWithoutExtension(path);
  // "REC.CFG" gets "REC.HDR" and "REC.DAT" beside it.
  const std::string ext = path.substr(base.size());
  const bool upper =
      ext.size() > 1 && std::all_of(ext.begin() + 1, ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  AtomicFile hdr(base + (upper ? ".HDR" : ".hdr")), cfg(base + (upper ? ".CFG" : ".cfg")),
      dat(base + (upper ? ".DAT" : ".dat"));
  // Every file is opened before anything is written; an open failure is reported as cannotOpen.
  for (AtomicFile* f : {&hdr, &cfg, &dat})
    if (!f->Open()) return ExportResult::Fail(f->Error(), true);

  hdr.Write(HeaderText(curves));
  cfg.Write(ConfigText(curves, p.timing, p.scales, p.samples, options));
  // The progress range is the usable points of every curve.
  ExportProgress progress("Exporting the curves as COMTRADE", ExportValueCount(curves), options);
  if (p.timeBase && !EmitDat(curves, *p.timeBase, p.timing, p.scales, p.points, &progress,
                             [&](const std::string& s) { dat.Write(s); })) {
    for (AtomicFile* f : {&hdr, &cfg, &dat}) f->Discard();
    return ExportResult::Cancelled();
  }

  // The data first and the configuration (the file users open) last.
  AtomicFile* order[] = {&dat, &hdr, &cfg};
  std::string error;
  // On failure `error` holds the message.
  if (!AtomicFile::CommitAll(order, error)) return ExportResult::Fail(error);
  return ExportResult::Ok();
}

}  // namespace vesk
