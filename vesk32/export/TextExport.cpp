/*
 * Writes curves as separated text. EmitText groups the curves by shared X grid, writes a header of
 * X columns and curve titles, and then one CR LF line per row up to the longest group, handing the
 * text to a sink in chunks once they reach 64 KiB. CurveTextBytes collects the chunks into one
 * string without progress; WriteCurveText streams them into an AtomicFile with progress and
 * discards the file on cancel.
 */
#include "vesk32/export/TextExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "vesk32/export/AtomicFile.h"

namespace vesk {

std::string UtcDateTimeText(double unixSeconds) {
  // Rounds half up to whole seconds; a non-finite time, or a time gmtime_r cannot convert, gives
  // an empty string, and the year has two digits.
  std::time_t t = std::time_t(std::floor(unixSeconds + 0.5));
  std::tm tm{};
  if (!std::isfinite(unixSeconds) || !gmtime_r(&t, &tm)) return "";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

namespace {

// Header names go in double quotes in CSV; a quote inside a name is doubled so the line stays
// one field per curve.
void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// One X column: the curve whose X is written, its usable point count, whether X is written as date
// text, and the curves placed after it.
struct TextGroup {
  const PlotableStackObject* timeBase;
  std::uint32_t rows;
  bool dates;
  std::vector<std::size_t> members;
};

// Writes every line to `sink`; false when the user cancelled through `progress`.
template <typename Sink>
bool EmitText(CurveList curves, char separator, const ExportOptions& options, ExportProgress* progress,
              std::uint64_t values, Sink&& sink) {
  std::vector<TextGroup> groups;
  for (const GridGroup& g : GroupByGrid(curves)) {
    const PlotableStackObject& base = *curves[g.timeBase];
    groups.push_back({&base, UsablePoints(base), options.dateExport && HasTimeStamps(base), g.members});
  }
  std::string line;
  // With no curves the header is a lone X and no rows follow.
  if (groups.empty()) line = "X";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) line += separator;
    line += 'X';
    // Columns get numbers only when there is more than one grid group: X alone, else X1, X2, ...
    if (groups.size() > 1) line += std::to_string(g + 1);
    for (std::size_t i : groups[g].members) {
      line += separator;
      if (separator == ',')
        AppendQuoted(line, curves[i]->TitleText(256));
      else
        line += curves[i]->TitleText(256);
    }
  }
  line += "\r\n";
  std::uint32_t rows = 0;
  for (const TextGroup& g : groups) rows = std::max(rows, g.rows);
  std::vector<std::uint32_t> points;
  for (const PlotableStackObject* c : curves) points.push_back(UsablePoints(*c));
  // Each row writes, for each group, its X cell (empty past the group's rows) and then each
  // member's Y cell (empty past that curve's own usable points), so every row has the same number
  // of separators.
  for (std::uint32_t k = 0; k < rows; ++k) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const TextGroup& group = groups[g];
      if (g > 0) line += separator;
      if (k < group.rows) {
        if (group.dates) {
          // In CSV, dates are quoted just like titles.
          if (separator == ',') line += '"';
          line += UtcDateTimeText(group.timeBase->xPrecise[k]);
          if (separator == ',') line += '"';
        } else {
          AppendGeneral(line, ExportX(*group.timeBase, k), 9);
        }
      }
      for (std::size_t i : group.members) {
        line += separator;
        if (k < points[i]) AppendGeneral(line, double(curves[i]->y->samples[k]), 9);
      }
    }
    line += "\r\n";
    // Progress is reported only at a flush: values / rows * k estimates the values done, so
    // 1,000,000 values over 1000 rows give 250,000 at row 250.
    if (line.size() >= (1u << 16)) {
      sink(line);
      line.clear();
      if (progress && !progress->Update(values / rows * k)) return false;
    }
  }
  if (!line.empty()) sink(line);
  return true;
}

}  // namespace

std::string CurveTextBytes(CurveList curves, char separator, const ExportOptions& options) {
  std::string out;
  // The result can be ignored: without progress, EmitText cannot be cancelled.
  EmitText(curves, separator, options, nullptr, 0, [&](const std::string& s) { out += s; });
  return out;
}

ExportResult WriteCurveText(const std::string& path, CurveList curves, char separator,
                            const ExportOptions& options) {
  AtomicFile f(path);
  if (!f.Open()) return ExportResult::Fail(f.Error(), true);
  const std::uint64_t values = ExportValueCount(curves);
  ExportProgress progress("Exporting the curves as text", values, options);
  // A false from EmitText only means a cancel, so the partial file is dropped and no error is
  // given.
  if (!EmitText(curves, separator, options, &progress, values, [&](const std::string& s) { f.Write(s); })) {
    f.Discard();
    return ExportResult::Cancelled();
  }
  if (!f.Commit()) return ExportResult::Fail(f.Error());
  return ExportResult::Ok();
}

}  // namespace vesk
