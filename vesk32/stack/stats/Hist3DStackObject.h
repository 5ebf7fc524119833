#pragma once
// A 3-D histogram of events (type 0x500A, "HST3"): point i is one cell, X its lower magnitude
// bin edge (percent), Y the number of events in it, Z its lower duration bin edge (seconds).
// The cells come magnitude by magnitude: a run of equal X values, one point per duration bin,
// then the next magnitude (see Hist3DLayout, which the graph view reads the blocks with).
// It only comes from files; the calculator offers no operation on it. Its summary is empty.
//
//   auto h = std::make_unique<Hist3DStackObject>(n);   // x, y, z arrays of n zero samples
//   ... fill ...; h->RecomputeMinMax(); h->ApplyUnitScales();
//   h->SetNames(path, source, name1, name2, name3, name4, "HST3");
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {

class Hist3DStackObject : public PlotableStackObject {
 public:
  // No points; three axes, units not set (the reader sets them), base labels 2300-2302.
  Hist3DStackObject();
  // x, y and z arrays of `pointCount` zero samples.
  explicit Hist3DStackObject(std::uint32_t pointCount);

  void ComputeSummary() override;
};

// The magnitude-by-duration blocks of a 3-D histogram: `durations` cells per magnitude bin,
// `magnitudes` bins; cell (magnitude c, duration r) is point c * durations + r.
struct Hist3DLayout {
  std::size_t magnitudes = 0;
  std::size_t durations = 0;
  std::vector<double> magnitudeEdges;  // lower edge of each magnitude bin (X of its block)
  std::vector<double> durationEdges;   // lower edge of each duration bin (Z of the first block)
};

// Finds the blocks: the length of the leading run of equal X values is the number of
// duration bins. False when there are fewer than two points, no Z values, the count is not a
// whole number of blocks, or a later block is not one run of equal X values.
bool FindHist3DLayout(const PlotableStackObject& curve, Hist3DLayout& layout);

}  // namespace vesk
