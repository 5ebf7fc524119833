#pragma once
// Axis ranges and grid spacing for graph axes: linear, harmonic, log and date scales.
namespace vesk {

struct ScaleRequest {
  double dataMin = 0.0;
  double dataMax = 0.0;
  bool forceZero = false;
  bool forceSymmetric = false;
  bool log = false;
  bool harmonicGrid = false;  // steps that fall on harmonics of 60 Hz (1, 1.2, 2, 2.4, 3, 6)
  bool date = false;          // dataMin/dataMax are seconds since 1970
};

struct AxisScale {
  double min = 0.0;
  double max = 1.0;
  // Linear: the distance of grid lines in data units. Log: decades per grid line (1).
  // Date: the step in seconds.
  double gridUnit = 1.0;
  int minorTics = 0;   // minor intervals per grid unit (0 or 1: none)
  int divisions = 1;   // grid units between min and max
  double mantissa = 1; // chosen step mantissa (linear), for the record
};

class ScaleCalculator {
 public:
  AxisScale Compute(const ScaleRequest& request) const;

  static AxisScale Linear(double dataMin, double dataMax, bool forceZero, bool forceSymmetric,
                          bool harmonicGrid);
  static AxisScale Log(double dataMin, double dataMax);
  static AxisScale Date(double secondsMin, double secondsMax);
};

}  // namespace vesk
