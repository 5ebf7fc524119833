/*
 * Computes count, mean, spread, extremes and median of a sample and writes them as a two-column
 * table. Moments gives count, mean and the n - 1 variance from running sums. Compute drops NaN,
 * scales into doubles, and adds the extremes and a median found by selection.
 * ComputeSortedStatistics reads the same figures by position from input already sorted.
 * AddStatisticsRows then writes the nine label and value rows.
 */
#include "vesk32/stack/stats/SampleStatistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/StringTable.h"

namespace vesk {
namespace {

// Count, mean and spread of the values; the extremes and the median are left to the caller.
SampleStatistics Moments(std::span<const double> v) {
  SampleStatistics s;
  s.count = v.size();
  if (v.empty()) return s;
  double sum = 0, sumSq = 0;
  for (double x : v) {
    sum += x;
    sumSq += x * x;
  }
  const double n = double(v.size());
  s.mean = sum / n;
  // One value has no spread (n - 1 would divide by zero).
  if (v.size() > 1) {
    // This one-pass formula can come out slightly negative through rounding when all values are
    // nearly equal, hence the absolute value on the next line.
    s.variance = (sumSq - n * s.mean * s.mean) / (n - 1);
    s.stdDev = std::sqrt(std::fabs(s.variance));
    s.stdErr = s.stdDev / std::sqrt(n);
  }
  return s;
}

template <typename T>
SampleStatistics Compute(std::span<const T> values, double scale) {
  std::vector<double> v;
  v.reserve(values.size());
  for (T x : values)
    if (!std::isnan(x)) v.push_back(double(x) * scale);
  SampleStatistics s = Moments(v);
  if (v.empty()) return s;
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  s.min = *lo;
  s.max = *hi;
  s.range = s.max - s.min;
  const std::size_t mid = v.size() / 2;
  // nth_element puts the value of rank mid at v[mid], with no larger value before it; for
  // {4,1,3,2}, mid is 2 and v[2] becomes 3.
  std::nth_element(v.begin(), v.begin() + long(mid), v.end());
  s.median = v[mid];
  // For even n the lower middle value is the largest of the first mid values: {4,1,3,2} gives (2 +
  // 3) / 2 = 2.5.
  if (v.size() % 2 == 0) s.median = (*std::max_element(v.begin(), v.begin() + long(mid)) + v[mid]) / 2.0;
  return s;
}

}  // namespace

SampleStatistics ComputeSortedStatistics(std::span<const double> v) {
  SampleStatistics s = Moments(v);
  if (v.empty()) return s;
  s.min = v.front();
  s.max = v.back();
  s.range = s.max - s.min;
  const std::size_t mid = v.size() / 2;
  // The input is already sorted, so the middle is taken by position: {1,2,3,4} gives (2 + 3) / 2 =
  // 2.5.
  s.median = v.size() % 2 == 0 ? (v[mid - 1] + v[mid]) / 2.0 : v[mid];
  return s;
}

SampleStatistics ComputeStatistics(std::span<const float> values, double scale) {
  return Compute(values, scale);
}
SampleStatistics ComputeStatistics(std::span<const double> values, double scale) {
  return Compute(values, scale);
}

void AddStatisticsRows(SummaryData& summary, const SampleStatistics& st, int firstRow, bool countAsReal) {
  summary.columnCount = 2;
  int row = firstRow;
  auto add = [&](const char* label, const std::string& value) {
    summary.AddCell(row, 0, 1, true, label);
    summary.AddCell(row, 1, 1, false, value);
    ++row;
  };
  auto number = [](double v) { return FormatText(" %lg", v); };
  // With countAsReal the count is printed with %lg like every other row.
  add("Samples:", countAsReal ? number(double(st.count)) : FormatText(" %u", unsigned(st.count)));
  add("Min    :", number(st.min));
  add("Max    :", number(st.max));
  add("Range  :", number(st.range));
  add("Mean   :", number(st.mean));
  add("Std Dev:", number(st.stdDev));
  add("Var    :", number(st.variance));
  add("Std Err:", number(st.stdErr));
  add("Mode   :", number(st.median));
}

}  // namespace vesk
