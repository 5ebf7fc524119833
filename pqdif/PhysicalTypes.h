#pragma once
// Physical types of element values and the PQDIF timestamp.
#include <cstdint>
#include <string_view>

namespace pqdif {

enum PhysicalType : int {
  ID_PHYS_TYPE_BOOLEAN1 = 1,
  ID_PHYS_TYPE_BOOLEAN2 = 2,
  ID_PHYS_TYPE_BOOLEAN4 = 3,
  ID_PHYS_TYPE_CHAR1 = 10,
  ID_PHYS_TYPE_CHAR2 = 11,
  ID_PHYS_TYPE_INTEGER1 = 20,
  ID_PHYS_TYPE_INTEGER2 = 21,
  ID_PHYS_TYPE_INTEGER4 = 22,
  ID_PHYS_TYPE_UNS_INTEGER1 = 30,
  ID_PHYS_TYPE_UNS_INTEGER2 = 31,
  ID_PHYS_TYPE_UNS_INTEGER4 = 32,
  ID_PHYS_TYPE_REAL4 = 40,
  ID_PHYS_TYPE_REAL8 = 41,
  ID_PHYS_TYPE_COMPLEX8 = 42,
  ID_PHYS_TYPE_COMPLEX16 = 43,
  ID_PHYS_TYPE_TIMESTAMPPQDIF = 50,
  ID_PHYS_TYPE_GUID = 60,
};

// Size in bytes of one value; ids that are not physical types (and ids outside 0..69) give 1.
int PhysicalTypeSize(int physicalType);
// True for the 17 ids of the table above.
bool IsKnownPhysicalType(int physicalType);

// TIMESTAMPPQDIF: day 0 is 30 December 1899; seconds since midnight of that day.
struct TimestampPQDIF {
  uint32_t days = 0;
  double seconds = 0.0;

  static constexpr uint32_t kUnixEpochDay = 25569;  // 1 January 1970

  // Whole seconds since 1970 (integer division, as stored by the writers).
  static TimestampPQDIF FromUnixSeconds(int64_t t);
  // Seconds since 1970 with the fraction kept.
  double ToUnixSeconds() const { return (double(days) - kUnixEpochDay) * 86400.0 + seconds; }
  // One number: days with fraction.
  double AsDays() const { return double(days) + seconds * (1.0 / 86400.0); }
  // This time moved by `seconds` (either sign), the seconds kept within their day.
  TimestampPQDIF AddSeconds(double seconds) const;
  bool operator==(const TimestampPQDIF&) const = default;
};

}  // namespace pqdif
