// Chart model of veskchart: what a graph draws, kept apart from how it is painted.
#include "vesk32/graphs/chart/ChartModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vesk32/graphs/PreferenceSettings.h"

namespace vesk::chart {

// One more than the highest area any Y axis names, and at least one; unused areas in between still
// count.
int ChartModel::AreaCount() const {
  int areas = 1;
  for (const YAxis& y : yAxes) areas = std::max(areas, y.area + 1);
  return areas;
}

Subset& ChartModel::AddSubset(const QString& legend, std::shared_ptr<const SeriesData> data, int yAxis) {
  Subset s;
  s.legend = legend;
  // The colour follows the subset's position, so the n-th subset added gets palette entry n modulo
  // the palette size.
  s.color = DefaultColor(static_cast<int>(subsets.size()));
  s.yAxis = yAxis;
  s.data = std::move(data);
  subsets.push_back(std::move(s));
  // The reference points into subsets and is invalidated when a later push_back reallocates the
  // vector.
  return subsets.back();
}

QColor ChartModel::DefaultColor(int i) {
  // The graphs' default curve colours (readable on white), stored 0x00BBGGRR.
  const auto bgr = PreferenceSettings::PaletteColors(PreferenceSettings::kPaletteContrast);
  // The index wraps by modulo, and abs maps negative indices as well.
  const std::uint32_t c = bgr[static_cast<std::size_t>(std::abs(i)) % bgr.size()];
  // The low byte is red, the next green and the next blue.
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

void ChartModel::FitAxesToData() {
  bool anyX = false;
  double xLo = 0, xHi = 0;
  // Each Y axis starts at {1, 0}, min above max, which marks it as having no data yet.
  std::vector<std::pair<double, double>> y(yAxes.size(), {1, 0});
  for (const Subset& s : subsets) {
    if (!s.data || s.data->Size() == 0) continue;
    // Subsets with no points are skipped, and a subset whose X minimum exceeds its maximum adds
    // nothing to X.
    if (s.data->XMin() <= s.data->XMax()) {
      xLo = anyX ? std::min(xLo, s.data->XMin()) : s.data->XMin();
      xHi = anyX ? std::max(xHi, s.data->XMax()) : s.data->XMax();
      anyX = true;
    }
    // A subset on a Y axis index that does not exist still widens X but no Y axis.
    if (s.yAxis < 0 || s.yAxis >= static_cast<int>(yAxes.size()) || s.data->YMin() > s.data->YMax()) continue;
    auto& r = y[static_cast<std::size_t>(s.yAxis)];
    if (r.first > r.second) {
      r = {s.data->YMin(), s.data->YMax()};
    } else {
      r.first = std::min<double>(r.first, s.data->YMin());
      r.second = std::max<double>(r.second, s.data->YMax());
    }
  }
  if (anyX) {
    xAxis.min = xLo;
    // A single X value gets a width of one: 5..5 becomes 5..6. Axes with no data keep their range.
    xAxis.max = xHi > xLo ? xHi : xLo + 1;
  }
  for (std::size_t i = 0; i < yAxes.size(); ++i) {
    if (y[i].first > y[i].second) continue;
    yAxes[i].axis.min = y[i].first;
    yAxes[i].axis.max = y[i].second > y[i].first ? y[i].second : y[i].first + 1;
  }
}

}  // namespace vesk::chart
