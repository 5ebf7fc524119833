#pragma once
// The equipment tolerance curves drawn behind magnitude-duration graphs: for each background
// choice (the MagDur preference) one or two lines of (duration in s, magnitude in %) points
// that bound the disturbances a class of equipment rides through.
//
//   for (const ToleranceCurve& c : ToleranceCurvesOf(kToleranceItic)) ...   // "ITIC Lower", ...
//   GraphDocument::SetBackgroundProvider(MakeToleranceBackground);            // once at start-up
#include <memory>
#include <string_view>
#include <vector>

#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {

// The background choices, in the order of the preference's buttons.
inline constexpr int kToleranceCbema = 0, kToleranceItic = 1, kToleranceSemi = 2, kToleranceDpdtRelay = 3,
                     kTolerancePowerSupply = 4, kTolerancePlc = 5, kToleranceChoices = 6;

struct TolerancePoint {
  double duration;   // seconds
  double magnitude;  // percent
};

struct ToleranceCurve {
  std::string_view name;  // "CBEMA Lower", "ITIC Upper", "SEMI", ...
  std::vector<TolerancePoint> points;
};

// The curves of one choice (0..5) in drawing order; none for any other value.
std::vector<ToleranceCurve> ToleranceCurvesOf(int choice);

// The curves of one choice as plotable magnitude-duration curves: X the durations, Y the
// magnitudes (display scales 1, extremes computed), named with source "BACKGROUND" and the
// curve's name as first name part. Empty for a choice outside 0..5.
std::vector<std::unique_ptr<PlotableStackObject>> MakeToleranceBackground(int choice);

}  // namespace vesk
