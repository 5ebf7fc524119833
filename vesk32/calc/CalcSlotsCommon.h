#pragma once
// Helpers shared by the calculator's curve slots.
#include <cstdint>
#include <memory>
#include <vector>

#include "vesk32/calc/Fourier.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk::calcslots {

// X values at the best precision the curve has.
std::vector<double> XValues(const PlotableStackObject& c);
// min/max of every array and the display scales (with the summary), as every operation ends.
std::unique_ptr<StackObject> Finish(std::unique_ptr<PlotableStackObject> r);

// A waveform's samples as the kernels take them.
inline calc::WaveSamples SamplesOf(const PlotableStackObject& c) {
  calc::WaveSamples w;
  if (c.x) w.x = c.x->samples;
  if (c.y) w.y = c.y->samples;
  if (c.HasPreciseX() && c.xPrecise.size() == w.x.size()) w.xPrecise = c.xPrecise;
  return w;
}

std::unique_ptr<StackObject> IndexStep(const PlotableStackObject& c, std::int64_t first, std::int64_t last, double step);
std::unique_ptr<StackObject> IndexCount(const PlotableStackObject& c, std::int64_t first, std::int64_t last,
                                        std::int64_t points);
std::unique_ptr<StackObject> ValueStep(const PlotableStackObject& c, double start, double stop, double step);
std::unique_ptr<StackObject> ValueCount(const PlotableStackObject& c, double start, double stop, std::int64_t points);

}  // namespace vesk::calcslots
