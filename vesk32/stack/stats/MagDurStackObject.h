#pragma once
// A list of disturbance events (type 0x5009, "MGDR"): X the duration of each event in seconds,
// Y its magnitude (percent of nominal, or whatever the recorder gave). The points are events,
// not a function of time: graphs draw them as markers over the equipment tolerance curves
// (ToleranceCurves.h). No summary.
//
//   auto e = std::make_unique<MagDurStackObject>(n);   // durations and magnitudes of n events
//   for (i...) { e->x->samples[i] = seconds[i]; e->y->samples[i] = percent[i]; }
//   e->RecomputeMinMax();
//   e->SetNames(path, source, name1, name2, name3, name4, "MGDR");
#include <cstdint>
#include <memory>

#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {

class MagDurStackObject : public PlotableStackObject {
 public:
  // No events; X quantity 2145 (duration), Y quantity 2144 (percent), no prefixes.
  MagDurStackObject();
  // x and y arrays of `eventCount` zero samples.
  explicit MagDurStackObject(std::uint32_t eventCount);

  std::unique_ptr<PlotableStackObject> NewOfSameClass() const override;

  // The events of this curve followed by those of `other` (another magnitude-duration curve),
  // values as stored, display scales 1. A constant or a curve of another type has no events
  // to add: the slot says the operation is not supported.
  std::unique_ptr<StackObject> Add(const StackObject* other, bool useCurve, double constant) const override;
  // Leaves no summary: a list of events has none.
  void ComputeSummary() override;
};

}  // namespace vesk
