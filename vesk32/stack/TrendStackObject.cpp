/*
 * Builds trend curves and their summary. The constructors set the type, two axes and base labels,
 * and allocate the arrays. ComputeSummary takes the Y statistics, adds either four time-stamp rows
 * followed by statistics rows or five plain statistics rows, and hands the table to SetSummary.
 */
#include "vesk32/stack/TrendStackObject.h"

#include <cmath>
#include <ctime>

#include "base/DateTimeText.h"
#include "base/StringTable.h"

namespace vesk {

namespace {

// Date and time of a time stamp rounded to the nearest whole second, in UTC like the time
// stamps of tables and text exports, and marked so: one curve must not show two clocks.
void StampTexts(double seconds, std::string& date, std::string& time) {
  date = time = "";
  // NaN or infinite seconds leave both texts empty.
  if (!std::isfinite(seconds)) return;
  // Rounds half up: 1.5 s gives 2, and -0.5 s gives 0.
  const std::time_t t = std::time_t(std::floor(seconds + 0.5));
  std::tm tm{};
  // A time that gmtime_r cannot convert also leaves both texts empty.
  if (!gmtime_r(&t, &tm)) return;
  char buf[32];
  // strftime returns 0 when the text does not fit, and that text then stays empty.
  if (std::strftime(buf, sizeof buf, "%m/%d/%y", &tm)) date = buf;
  if (std::strftime(buf, sizeof buf, "%H:%M:%S UTC", &tm)) time = buf;
  const CivilDateTime c{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
  // The date text becomes whatever DisplayDate returns for the broken-down fields and the
  // formatted text.
  date = DisplayDate(c, date);
}

}  // namespace

TrendStackObject::TrendStackObject(std::uint16_t yQuantityId) {
  typeCode = kTypeTrend;
  axisCount = 2;
  units[0] = AxisUnit::Make(kPrefixNone, 0);
  units[1] = AxisUnit::Make(kPrefixNone, yQuantityId);
  bases[0].labelId = kBaseLabelX;
  bases[1].labelId = kBaseLabelYMag;
}

TrendStackObject::TrendStackObject(std::uint32_t n, std::uint16_t yQuantityId)
    : TrendStackObject(yQuantityId) {
  pointCount = n;
  x = std::make_unique<CurveArray>(n);
  y = std::make_unique<CurveArray>(n);
}

std::unique_ptr<PlotableStackObject> TrendStackObject::NewOfSameClass() const {
  return std::make_unique<TrendStackObject>();
}

void TrendStackObject::ComputeSummary() {
  auto s = std::make_unique<TrendSummaryData>();
  if (y) {
    // Only the first pointCount samples count, or fewer when the array is shorter. Without a Y
    // array the stats keep their defaults.
    const std::size_t n = std::min<std::size_t>(pointCount, y->samples.size());
    s->stats = ComputeStatistics(std::span<const float>(y->samples.data(), n), y->displayScale);
  }
  const SampleStatistics& st = s->stats;
  s->columnCount = 2;
  int row = 0;
  auto add = [&](const char* label, const std::string& value) {
    s->AddCell(row, 0, 1, true, label);
    s->AddCell(row, 1, 1, false, value);
    ++row;
  };
  auto number = [](double v) { return FormatText(" %lg", v); };
  if (HasTimeStamps()) {
    s->timeStamped = true;
    // HasTimeStamps requires at least one stamp per point, so front and back exist.
    StampTexts(xPrecise.front(), s->fromDate, s->fromTime);
    StampTexts(xPrecise.back(), s->toDate, s->toTime);
    add("   From:", " " + s->fromDate);
    add("        ", " " + s->fromTime);
    add("     To:", " " + s->toDate);
    add("        ", " " + s->toTime);
    // The statistics rows start below the four time-stamp rows, at row 4.
    AddStatisticsRows(*s, st, row);
  } else {
    add("Samples:", FormatText(" %u", unsigned(st.count)));
    add("Min    :", number(st.min));
    add("Max    :", number(st.max));
    add("Avg    :", number(st.mean));
    add("Range  :", number(st.range));
  }
  SetSummary(std::move(s));
}

}  // namespace vesk
