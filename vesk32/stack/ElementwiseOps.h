#pragma once
// The element-wise kernels shared by the curve classes: unary operations, operations with a
// constant or a second curve (aligned on one X grid first), in real form and in the
// magnitude-and-phase form used by spectra, scans and X-Y curves with a z array, plus the
// running trapezoidal integral and X-Y Combine. Each returns a new curve of the first
// operand's class with min/max and display scales computed, or null after telling the user.
#include <memory>
#include <span>

#include "vesk32/stack/PlotableStackObject.h"

namespace vesk::elementwise {

enum class Unary { Negate, Invert, Square, SquareRoot, AbsValue };
enum class Binary { Add, Subtract, Multiply, Divide, Power, Energy, VIdB, PwrdB };

// Real form (complex = false) or magnitude-and-phase form.
std::unique_ptr<StackObject> ApplyUnary(const PlotableStackObject& a, Unary op, bool complex);
// `other` null (or useCurve false) means the constant is the second operand.
std::unique_ptr<StackObject> ApplyBinary(const PlotableStackObject& a, const StackObject* other,
                                         bool useCurve, double constant, Binary op, bool complex);
// Running integral of Y (and of Z with integrateZ) with the step taken from the first X values
// (the precise ones when usePreciseX and present); `yQuantity` 0 keeps the operand's quantity.
std::unique_ptr<StackObject> Integrate(const PlotableStackObject& a, bool squareFirst, bool integrateZ,
                                       bool usePreciseX, std::uint16_t yQuantity);
std::unique_ptr<StackObject> XYCombine(const PlotableStackObject& a, const StackObject& other);

// out[0] = 0, out[k] = out[k-1] + h (v[k-1] + v[k]) / 2, in double, stored as float.
void RunningTrapezoid(std::span<float> values, double h);
// Step of the integrating operations: (x[2] - x[0]) / 2 with more than two samples, else 1.
double IntegrationStep(const PlotableStackObject& a, bool usePreciseX);

}  // namespace vesk::elementwise
