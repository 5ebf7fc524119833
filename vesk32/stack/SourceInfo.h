#pragma once
// Where a curve read from a PQDIF file came from: the observation's start and trigger times and
// the identifiers of the series (kept so that an export can write them again).
#include <array>
#include <cstdint>

namespace vesk {

// Days since 30 December 1899 and seconds since midnight of that day.
struct PqdifTimestamp {
  std::uint32_t days = 0;
  double seconds = 0.0;

  friend bool operator==(const PqdifTimestamp&, const PqdifTimestamp&) = default;
};

using GuidBytes = std::array<std::uint8_t, 16>;

struct SourceInfo {
  PqdifTimestamp startTime;
  PqdifTimestamp triggerTime;  // only meaningful for a curve with a trigger
  GuidBytes dataSourceTypeId{};
  GuidBytes quantityTypeId{};
  std::uint32_t quantityMeasuredId = 0;
  std::uint32_t phaseId = 0;
  std::uint32_t channelIndex = 0;
  std::uint32_t seriesIndex[3] = {0, 0, 0};  // X, Y, Z series of the channel instance
  GuidBytes valueTypeId[3]{};                // per axis
  GuidBytes quantityCharacteristicId[3]{};   // per axis
  std::uint32_t quantityUnitsId[3] = {0, 0, 0};

  friend bool operator==(const SourceInfo&, const SourceInfo&) = default;
};

}  // namespace vesk
