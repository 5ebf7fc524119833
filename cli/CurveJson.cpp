/*
 * Turns stack curves into the JSON and CSV text that the command line prints. CurveJson appends
 * fields one by one, and dynamic casts decide which extra fields a curve gets: a plotable curve
 * gets point figures, a statistics curve gets its cases, and the summary's own type picks the
 * figures of a nested "summary" object. CurvesJson joins those objects into one list, and
 * CurvesCsv lays curves out as columns that follow the first curve's X values.
 */
#include "cli/CurveJson.h"

#include <cmath>
#include <cstdio>

#include "base/Numbers.h"
#include "base/Utf8Text.h"
#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/StackObject.h"
#include "vesk32/stack/TrendStackObject.h"
#include "vesk32/stack/WaveSummaryData.h"
#include "vesk32/stack/stats/HistogramStackObject.h"
#include "vesk32/stack/stats/ProbabilityStackObject.h"
#include "vesk32/stack/stats/StatisticStackObject.h"

namespace vesk::cli {

std::string JsonString(std::string_view text) {
  return JsonQuoted(text);
}

// JSON has no NaN or infinity, so those become null; other values are written with precision 9.
std::string JsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  return FormatGeneral(v, 9);
}

std::string CurveJson(const StackObject& c) {
  std::string j = "{";
  // j starts as "{", so a size above 1 means a field is already written; only the first field goes
  // in without a leading comma.
  auto field = [&](const char* key, const std::string& value) {
    if (j.size() > 1) j += ", ";
    j += JsonString(key) + ": " + value;
  };
  field("full_name", JsonString(c.fullName.str()));
  field("name1", JsonString(c.name1.str()));
  field("name2", JsonString(c.name2.str()));
  field("name3", JsonString(c.name3.str()));
  field("name4", JsonString(c.name4.str()));
  field("source", JsonString(c.source.str()));
  field("type", JsonString(c.typeLabel.str()));
  if (const auto* p = dynamic_cast<const PlotableStackObject*>(&c); p && p->x && p->y) {
    // n is the smallest of pointCount and both sample arrays, so no index passes either array:
    // pointCount 100, x of 100 and y of 80 give n = 80.
    const std::size_t n = std::min<std::size_t>(p->pointCount, std::min(p->x->size(), p->y->size()));
    field("points", std::to_string(n));
    field("x_first", n ? JsonNumber(p->XAt(0)) : "null");
    field("x_last", n ? JsonNumber(p->XAt(n - 1)) : "null");
    std::string first = "[";
    // At most five leading y samples: n = 3 gives a three-element array, n = 0 gives "[]".
    for (std::size_t i = 0; i < std::min<std::size_t>(5, n); ++i)
      first += (i ? ", " : "") + JsonNumber(p->y->samples[i]);
    field("y_first", first + "]");
    // Uses the extremes already stored in y, not ones recomputed from the first n samples.
    field("y_min", n ? JsonNumber(p->y->min) : "null");
    field("y_max", n ? JsonNumber(p->y->max) : "null");
  } else {
    field("points", "0");
  }
  if (const auto* st = dynamic_cast<const StatisticStackObject*>(&c)) {
    // A statistics curve has no points: its cases, and those of the three highest peaks.
    field("cases", std::to_string(st->CaseCount()));
    field("top_cases", "[" + std::to_string(st->top[0]) + ", " + std::to_string(st->top[1]) + ", " +
                           std::to_string(st->top[2]) + "]");
  }
  // The summary object is built on its own; each figure group ends in ", " so that "text", which
  // is always written, closes it cleanly.
  std::string s = "{";
  if (const auto* w = dynamic_cast<const WaveSummaryData*>(c.summary.get())) {
    s += "\"min\": " + JsonNumber(w->min) + ", \"max\": " + JsonNumber(w->max) +
         ", \"abs_max\": " + JsonNumber(w->absMax) + ", \"avg\": " + JsonNumber(w->avg) +
         ", \"rms\": " + JsonNumber(w->rms) + ", \"crest_factor\": " + JsonNumber(w->crestFactor) +
         ", \"form_factor\": " + JsonNumber(w->formFactor) + ", ";
  }
  const SampleStatistics* stats = nullptr;
  // The three summary kinds are tried in turn, and a later match would overwrite stats; at most
  // one set of sample statistics is written.
  if (const auto* t = dynamic_cast<const TrendSummaryData*>(c.summary.get())) stats = &t->stats;
  if (const auto* p = dynamic_cast<const ProbabilitySummaryData*>(c.summary.get())) stats = &p->stats;
  if (const auto* h = dynamic_cast<const HistogramSummaryData*>(c.summary.get())) stats = &h->stats;
  if (stats) {
    const auto& st = *stats;
    s += "\"samples\": " + std::to_string(st.count) + ", \"min\": " + JsonNumber(st.min) +
         ", \"max\": " + JsonNumber(st.max) + ", \"mean\": " + JsonNumber(st.mean) +
         ", \"std_dev\": " + JsonNumber(st.stdDev) + ", \"median\": " + JsonNumber(st.median) + ", ";
  }
  // "text" is present even without a summary, as an empty string.
  s += "\"text\": " + JsonString(c.summary ? c.summary->Text() : std::string()) + "}";
  field("summary", s);
  return j + "}";
}

std::string CurvesJson(const std::vector<const StackObject*>& curves) {
  std::string j = "{\"curves\": [";
  // The first object follows "\n  " and later ones ",\n  "; an empty list gives {"curves": []} and
  // a newline.
  for (std::size_t i = 0; i < curves.size(); ++i) j += (i ? ",\n  " : "\n  ") + CurveJson(*curves[i]);
  return j + (curves.empty() ? "]}\n" : "\n]}\n");
}

std::string CurvesCsv(const std::vector<const StackObject*>& curves) {
  std::string out = "X";
  std::vector<const PlotableStackObject*> p;
  for (const StackObject* c : curves) {
    // A title from a file may hold quotes, line breaks or escape sequences: CSV quoting for the
    // first, visible escapes for the others.
    std::string title = VisibleText(Utf8Cut(c->TitleText(), 255)), quoted;
    // CSV quoting doubles quotes: a title a"b is written as "a""b". Titles are cut to 255
    // characters before this step.
    for (char ch : title) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    out += ",\"" + quoted + "\"";
    // A curve that is not plotable stays in p as null, so it still has a header column and only
    // empty cells.
    p.push_back(dynamic_cast<const PlotableStackObject*>(c));
  }
  out += "\r\n";
  // Without a plotable first curve that has X values, only the header line is written.
  if (p.empty() || !p[0] || !p[0]->x) return out;
  const std::size_t n = std::min<std::size_t>(p[0]->pointCount, p[0]->x->size());
  for (std::size_t i = 0; i < n; ++i) {
    AppendGeneral(out, double(p[0]->x->samples[i]), 9);
    for (const PlotableStackObject* c : p) {
      out += ',';
      // A shorter or unplotable curve still gets its comma, so columns stay aligned: with a first
      // curve of 10 points and a second of 6, rows 7 to 10 end in an empty cell.
      if (c && c->y && i < c->pointCount && i < c->y->size()) {
        AppendGeneral(out, double(c->y->samples[i]), 9);
      }
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace vesk::cli
