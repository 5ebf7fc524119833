#pragma once
// Harmonic indices of a spectrum. Magnitudes and frequencies in displayed units; thd, tid and
// td in percent; tif a ratio.
#include "vesk32/stack/SummaryData.h"

namespace vesk {

class SpectrumSummaryData : public SummaryData {
 public:
  double frequency = 0;       // of the fundamental bin
  double fundamentalMag = 0;  // of the fundamental bin
  double thd = 0, tid = 0, td = 0;
  double rmsH = 0, rmsI = 0, rmsFH = 0, rmsTotal = 0;
  double asum = 0;
  double tif = 0;
  double it = 0;
};

}  // namespace vesk
