#include "vesk32/stack/PerUnitBase.h"

namespace vesk {

double PerUnitBase::Effective() const {
  // A form outside the factor table (e.g. read from a damaged file) must not index past it.
  double factor = baseForm < 3 ? kFactors[baseForm] : kFactors[0];
  return factor * baseValue;
}

}  // namespace vesk
