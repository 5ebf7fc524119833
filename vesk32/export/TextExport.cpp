#include "vesk32/export/TextExport.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "vesk32/export/AtomicFile.h"

namespace vesk {

std::string UtcDateTimeText(double unixSeconds) {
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

template <typename Sink>
void EmitText(CurveList curves, char separator, const ExportOptions& options, Sink&& sink) {
  std::string line = "X";
  for (const PlotableStackObject* c : curves) {
    line += separator;
    if (separator == ',')
      AppendQuoted(line, c->TitleText(256));
    else
      line += c->TitleText(256);
  }
  line += "\r\n";
  if (curves.empty()) {
    sink(line);
    return;
  }
  const PlotableStackObject& first = *curves[0];
  const bool dates = options.dateExport && HasTimeStamps(first);
  const std::uint32_t rows = UsablePoints(first);
  std::vector<std::uint32_t> points;
  for (const PlotableStackObject* c : curves) points.push_back(UsablePoints(*c));
  for (std::uint32_t k = 0; k < rows; ++k) {
    if (dates) {
      if (separator == ',') line += '"';
      line += UtcDateTimeText(first.xPrecise[k]);
      if (separator == ',') line += '"';
    } else {
      AppendGeneral(line, ExportX(first, k), 9);
    }
    for (std::size_t i = 0; i < curves.size(); ++i) {
      line += separator;
      if (k < points[i]) AppendGeneral(line, double(curves[i]->y->samples[k]), 9);
    }
    line += "\r\n";
    if (line.size() >= (1u << 16)) {
      sink(line);
      line.clear();
    }
  }
  if (!line.empty()) sink(line);
}

}  // namespace

std::string CurveTextBytes(CurveList curves, char separator, const ExportOptions& options) {
  std::string out;
  EmitText(curves, separator, options, [&](const std::string& s) { out += s; });
  return out;
}

ExportResult WriteCurveText(const std::string& path, CurveList curves, char separator,
                            const ExportOptions& options) {
  AtomicFile f(path);
  if (!f.Open()) return ExportResult::Fail(f.Error(), true);
  EmitText(curves, separator, options, [&](const std::string& s) { f.Write(s); });
  if (!f.Commit()) return ExportResult::Fail(f.Error());
  return ExportResult::Ok();
}

}  // namespace vesk
