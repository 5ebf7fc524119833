#pragma once
// Optional per-unit scaling of one axis: when enabled, values are shown divided by the
// effective base factor[baseForm] x baseValue (factors 1, sqrt(2), sqrt(2/3)).
#include <cstdint>

namespace vesk {

inline constexpr std::uint16_t kBaseLabelX = 2300, kBaseLabelYMag = 2301, kBaseLabelYAng = 2302,
                               kBaseLabelQuantity = 2306;

struct PerUnitBase {
  std::uint32_t enabled = 0;
  double baseValue = 1.0;
  std::uint16_t baseForm = 0;
  std::uint16_t labelId = 0;

  static constexpr double kFactors[3] = {1.0, 1.41421356237, 0.816496580925};
  // factor[baseForm] x baseValue; a form outside the table counts as form 0.
  double Effective() const;

  friend bool operator==(const PerUnitBase&, const PerUnitBase&) = default;
};

}  // namespace vesk
