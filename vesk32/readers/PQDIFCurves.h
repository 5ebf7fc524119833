#pragma once
// Making one curve of a PQDIF series descriptor from one observation: the series values, the
// curve class of the descriptor's type, units and per-unit bases, trigger and source information.
// The caller names the curve and adds it to the stack.
#include <memory>
#include <string>

#include "vesk32/readers/PQDIFDataFile.h"

namespace pqdif {
class CPQDIF_R_Observation;
}

namespace vesk {

class PlotableStackObject;

enum class PqdifCurveProblem {
  None,
  NoInstance,    // the observation has no instance of the descriptor's channel (no message)
  EmptySeries,   // no X values
  Mismatch,      // Y or Z counts differ from X
  NoCurveClass,  // the curve type has no class in this build
  Refused,       // a series would expand beyond what the file can hold (reason says why)
};

struct PqdifCurveResult {
  std::unique_ptr<PlotableStackObject> curve;
  PqdifCurveProblem problem = PqdifCurveProblem::None;
  std::string reason;  // with Refused
};

// `view` must be read against the observation's data source and monitor settings records.
PqdifCurveResult MakePqdifCurve(const pqdif::CPQDIF_R_Observation& view, const PqdifSeriesDescriptor& d,
                                const PqdifObservationEntry& o, int normalization);

// The channel instance of `view` that gives the descriptor's curve, or -1: the instance at the
// descriptor's channel index when it belongs to that channel, else the first one that does; for a
// harmonic entry the instance with the entry's number comes first.
int FindPqdifInstance(const pqdif::CPQDIF_R_Observation& view, const PqdifSeriesDescriptor& d,
                      const PqdifObservationEntry& o);

}  // namespace vesk
