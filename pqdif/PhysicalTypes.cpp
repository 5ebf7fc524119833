/*
 * Gives the byte size of each physical type id, recognizes the known ids, and moves PQDIF
 * timestamps between Unix seconds and a day count plus seconds within that day. Both conversions
 * keep the seconds in [0, 86400) by borrowing or carrying whole days.
 */
#include "pqdif/PhysicalTypes.h"

#include <cmath>

namespace pqdif {

// One-byte types fall to the default together with every unknown id, so the result is never below
// 1.
int PhysicalTypeSize(int t) {
  switch (t) {
    case ID_PHYS_TYPE_BOOLEAN2:
    case ID_PHYS_TYPE_CHAR2:
    case ID_PHYS_TYPE_INTEGER2:
    case ID_PHYS_TYPE_UNS_INTEGER2:
      return 2;
    case ID_PHYS_TYPE_BOOLEAN4:
    case ID_PHYS_TYPE_INTEGER4:
    case ID_PHYS_TYPE_UNS_INTEGER4:
    case ID_PHYS_TYPE_REAL4:
      return 4;
    case ID_PHYS_TYPE_REAL8:
    case ID_PHYS_TYPE_COMPLEX8:
      return 8;
    case ID_PHYS_TYPE_COMPLEX16:
    case ID_PHYS_TYPE_GUID:
      return 16;
    case ID_PHYS_TYPE_TIMESTAMPPQDIF:
      return 12;
    default:
      return 1;
  }
}

bool IsKnownPhysicalType(int t) {
  switch (t) {
    case 1:
    case 2:
    case 3:
    case 10:
    case 11:
    case 20:
    case 21:
    case 22:
    case 30:
    case 31:
    case 32:
    case 40:
    case 41:
    case 42:
    case 43:
    case 50:
    case 60:
      return true;
    default:
      return false;
  }
}

// Floor, not truncation, lets a negative total borrow a day: days 10, seconds 100, by -200 gives s
// -100, wholeDays -1, so days 9 and seconds 86300.
TimestampPQDIF TimestampPQDIF::AddSeconds(double by) const {
  const double s = seconds + by;
  const double wholeDays = std::floor(s / 86400.0);
  TimestampPQDIF t;
  t.days = uint32_t(int64_t(days) + int64_t(wholeDays));
  t.seconds = s - wholeDays * 86400.0;
  return t;
}

TimestampPQDIF TimestampPQDIF::FromUnixSeconds(int64_t t) {
  // Floor division so that times before 1970 still give seconds within the day.
  int64_t day = t / 86400, sec = t % 86400;
  // C++ division truncates toward zero: t = -1 gives day 0 and sec -1, corrected here to day -1
  // and sec 86399, so days becomes 25568.
  if (sec < 0) {
    sec += 86400;
    --day;
  }
  TimestampPQDIF ts;
  ts.days = uint32_t(day + kUnixEpochDay);
  ts.seconds = double(sec);
  return ts;
}

}  // namespace pqdif
