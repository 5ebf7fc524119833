#pragma once
// Summary of a frequency scan: the stored minimum and maximum of the Y array (no display scale).
#include "vesk32/stack/SummaryData.h"

namespace vesk {

class ScanSummaryData : public SummaryData {
 public:
  double min = 0, max = 0;
};

}  // namespace vesk
