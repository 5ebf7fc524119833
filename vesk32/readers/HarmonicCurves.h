#pragma once
// What the harmonic simulation readers share: finding the fundamental among a run's
// frequencies, putting the user's fundamental in its place, and turning the complex values of
// one quantity in several source groups into the magnitude and angle of one curve.
//
//   std::optional<std::size_t> f1 = FundamentalIndex(freqs, 60.0);
//   if (choice.replace && f1) ReplaceFundamental(groups, *f1, choice);
//   CombineGroups(groups, SourceMode::Rss, f1, magnitude, angle);
#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vesk32/readers/LoadDialogModel.h"

namespace vesk {

// The values of one quantity in one source group, one per frequency.
using ComplexValues = std::vector<std::complex<double>>;

// The index of `f0` among `frequencies`: the first exact match; without one the last frequency
// within 0.1 % of f0; without either, none.
std::optional<std::size_t> FundamentalIndex(std::span<const double> frequencies, double f0);

// Puts the user's fundamental (magnitude, angle in degrees) at `index` of every group.
void ReplaceFundamental(std::span<ComplexValues> groups, std::size_t index, const FundamentalChoice& choice);

// Magnitude and angle (radians; 0 for a zero value) per frequency into `magnitude` and `angle`,
// which hold as many values as each group:
// - Individual: the first group alone;
// - Sum: of the complex sum of the groups;
// - Rss: sqrt of the summed |z|^2 over the groups, angle 0; at `averageAt` (when given) the mean
//   of the groups' magnitudes instead.
// Groups shorter than the output count as zero where they end.
void CombineGroups(std::span<const ComplexValues> groups, SourceMode mode,
                   std::optional<std::size_t> averageAt, std::span<float> magnitude, std::span<float> angle);

// Individual curves straight from a file's bytes: magnitude and angle of the (real, imaginary)
// pairs of doubles in `pairs` (machine order, any alignment), as CombineGroups gives them.
void PolarOfPairs(std::span<const std::uint8_t> pairs, std::span<float> magnitude, std::span<float> angle);

// The smallest and largest of the values that are not NaN (both 0 when there is none), as
// CurveArray::ComputeMinMax gives them, several values at a time.
void MinMaxOf(std::span<const float> values, float& min, float& max);

}  // namespace vesk
