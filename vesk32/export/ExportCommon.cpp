#include "vesk32/export/ExportCommon.h"

#include <algorithm>
#include <cmath>

#include "vesk32/graphs/PreferenceSettings.h"

namespace vesk {

ExportOptions ExportOptions::From(const PreferenceSettings& prefs) {
  ExportOptions o;
  o.dateExport = prefs.DateExport != 0;
  o.baseFrequency = prefs.BaseFrequency;
  return o;
}

bool HasTimeStamps(const PlotableStackObject& c) {
  return c.typeCode == kTypeTrend && c.xPrecise.size() == c.pointCount && c.pointCount > 0;
}

pqdif::TimestampPQDIF PqdifTimeOf(double unixSeconds) {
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
  if (!c.x || !c.y) return 0;
  n = std::min({n, c.x->size(), c.y->size()});
  if (c.z) n = std::min(n, c.z->size());
  if (c.HasPreciseX()) n = std::min(n, c.xPrecise.size());
  return std::uint32_t(n);
}

double ExportX(const PlotableStackObject& c, std::size_t k) {
  return HasTimeStamps(c) ? double(c.x->samples[k]) : c.XAt(k);
}

}  // namespace vesk
