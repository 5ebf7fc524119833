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

#include "base/Numbers.h"
#include "pqdif/PhysicalTypes.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {

class PreferenceSettings;

using CurveList = std::span<const PlotableStackObject* const>;

struct ExportOptions {
  bool dateExport = true;       // text export: time stamps as dates
  double baseFrequency = 60.0;  // nominal frequency written into the files
  std::time_t now = 0;          // 0: the current time (tests fix it)

  static ExportOptions From(const PreferenceSettings& prefs);
  std::time_t Now() const { return now != 0 ? now : std::time(nullptr); }
};

struct ExportResult {
  bool ok = false;
  bool cannotOpen = false;  // the target (or its temporary file) could not be created
  std::string error;        // one line: what failed

  explicit operator bool() const { return ok; }
  static ExportResult Ok() { return ExportResult{true, false, {}}; }
  static ExportResult Fail(std::string why, bool open = false) {
    return ExportResult{false, open, std::move(why)};
  }
};

// A trend that carries absolute time stamps (seconds since 1970) beside its X values.
bool HasTimeStamps(const PlotableStackObject& c);

// Seconds since 1970 (fraction kept) as a PQDIF timestamp.
pqdif::TimestampPQDIF PqdifTimeOf(double unixSeconds);
double UnixSecondsOf(const pqdif::TimestampPQDIF& t);

// `text` without trailing white space.
std::string_view TrimRight(std::string_view text);

// The points of `c` that every array present really holds.
std::uint32_t UsablePoints(const PlotableStackObject& c);
// X value k as exports write it: a time-stamped trend's relative X, else X at its best precision.
double ExportX(const PlotableStackObject& c, std::size_t k);

}  // namespace vesk
