#pragma once
// What every export shares: the curve list, the preference values an export reads, the result,
// and time formatting. Numbers are written by base/Numbers.h, which does not depend on the process
// locale (the viewer runs with the user's locale, where printf would write decimal commas).
//
//   std::vector<const PlotableStackObject*> curves = ...;   // the curves of a graph, in order
//   ExportOptions opt = ExportOptions::From(prefs);          // DateExport, BaseFrequency
//   ExportResult r = WriteComtrade("/data/out.cfg", curves, opt);
//   if (!r) show(r.error);
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Numbers.h"
#include "pqdif/PhysicalTypes.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {

class PreferenceSettings;

using CurveList = std::span<const PlotableStackObject* const>;

// zlib level of PQDIF record bodies: 9 can take many times as long as 6 on regular data (time
// axes) for a body hardly smaller; readers take any level.
inline constexpr int kDefaultPqdifCompressionLevel = 6;

struct ExportOptions {
  bool dateExport = true;                                     // text export: time stamps as dates
  double baseFrequency = 60.0;                                // nominal frequency written into the files
  std::time_t now = 0;                                        // 0: the current time (tests fix it)
  int pqdifCompressionLevel = kDefaultPqdifCompressionLevel;  // 1..9
  // Values written (points times curves) from which progress with Cancel is shown; short exports
  // must not flash a window.
  std::uint64_t progressFrom = std::uint64_t(1) << 23;

  static ExportOptions From(const PreferenceSettings& prefs);
  std::time_t Now() const { return now != 0 ? now : std::time(nullptr); }
};

struct ExportResult {
  bool ok = false;
  bool cannotOpen = false;  // the target (or its temporary file) could not be created
  std::string error;        // one line: what failed
  bool cancelled = false;   // the user cancelled; nothing was written

  explicit operator bool() const { return ok; }
  static ExportResult Ok() { return ExportResult{true, false, {}}; }
  static ExportResult Fail(std::string why, bool open = false) {
    return ExportResult{false, open, std::move(why)};
  }
  static ExportResult Cancelled() {
    return ExportResult{false, false, "Export cancelled: no file was written.", true};
  }
};

// Progress with Cancel of one export through CurrentMessenger(), shown only when the export
// writes at least options.progressFrom values. Begin and End come in pairs. Positions run to
// `range` (0: `values`).
class ExportProgress {
 public:
  ExportProgress(std::string_view text, std::uint64_t values, const ExportOptions& options,
                 std::uint64_t range = 0);
  ~ExportProgress();
  ExportProgress(const ExportProgress&) = delete;
  ExportProgress& operator=(const ExportProgress&) = delete;
  // `done` of the `values` given; false once the user has cancelled (and from then on).
  bool Update(std::uint64_t done);
  bool cancelled() const { return cancelled_; }

 private:
  std::uint64_t range_;
  bool shown_, cancelled_ = false;
};

// Curves that can be written against one X column: every curve's X values are the first ones of
// the group's longest curve (`timeBase`), within the rounding of the stored values. A curve
// shorter than the time base leaves its later cells empty; no curve is ever cut or paired with
// another curve's X values.
struct GridGroup {
  std::vector<std::size_t> members;  // indexes into the curve list, in list order
  std::size_t timeBase = 0;          // index into the curve list
};
// Groups in the order of their first curve; one group when every curve shares one grid.
std::vector<GridGroup> GroupByGrid(CurveList curves);
// True when the X values of the shorter of `a` and `b` are the first ones of the longer.
bool GridPrefixOf(const PlotableStackObject& a, const PlotableStackObject& b);

// A trend that carries absolute time stamps (seconds since 1970) beside its X values.
bool HasTimeStamps(const PlotableStackObject& c);

// Seconds since 1970 (fraction kept) as a PQDIF timestamp.
pqdif::TimestampPQDIF PqdifTimeOf(double unixSeconds);
double UnixSecondsOf(const pqdif::TimestampPQDIF& t);

// `text` without trailing white space.
std::string_view TrimRight(std::string_view text);

// The points of `c` that every array present really holds.
std::uint32_t UsablePoints(const PlotableStackObject& c);
// The values an export writes: the usable points of every curve.
std::uint64_t ExportValueCount(CurveList curves);
// X value k as exports write it: a time-stamped trend's relative X, else X at its best precision.
double ExportX(const PlotableStackObject& c, std::size_t k);

}  // namespace vesk
