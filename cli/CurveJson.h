#pragma once
// How the command line prints curves: one JSON object per curve (names, counts, first values,
// extremes and summary) and the CSV text of a set of curves. `vesk load` and `vesk calc` share
// these so that their output has one shape.
#include <string>
#include <string_view>
#include <vector>

namespace vesk {
class StackObject;
}

namespace vesk::cli {

// A JSON string literal (quotes and escapes included), valid UTF-8 whatever the bytes of `s`:
// every JSON text of the command line goes through it (see JsonQuoted).
std::string JsonString(std::string_view s);
// A number as JSON ("%.9g"); NaN and infinities as null.
std::string JsonNumber(double v);

// One curve as a JSON object:
// {"full_name", "name1", "name2", "name3", "name4", "source", "type", "points", "x_first",
//  "x_last", "y_first": [up to 5], "y_min", "y_max", "summary": {...}}; the summary has the
// figures of waveforms and trends (TRND: samples, min, max, mean, std_dev, median) and "text".
// A statistics curve (STAT) adds "cases" and "top_cases" (its three highest peaks' cases).
std::string CurveJson(const StackObject& curve);
// {"curves": [ ... ]} with one object per curve, in order, and a final newline.
std::string CurvesJson(const std::vector<const StackObject*>& curves);
// The curves as CSV: "X" and the quoted curve titles, then one line per point of the first
// curve ("%.9g"), a longer curve cut at the first curve's length; lines end in CR LF.
std::string CurvesCsv(const std::vector<const StackObject*>& curves);

}  // namespace vesk::cli
