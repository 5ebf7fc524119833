#pragma once
// Summary of a waveform, in displayed units (stored value x the Y display scale). NaN samples
// (missing data) are left out of every figure.
#include "vesk32/stack/SummaryData.h"

namespace vesk {

class WaveSummaryData : public SummaryData {
 public:
  double min = 0, max = 0, absMax = 0;
  double avg = 0;  // rectified average: mean of |y|
  double rms = 0;
  double crestFactor = 0;  // absMax / rms, 0 when rms is 0
  double formFactor = 0;   // rms / avg, 0 when avg is 0
};

}  // namespace vesk
