#pragma once

#include <optional>

// Arithmetic of the parameter sliders: a float parameter is shown as a position counting its
// steps (of log10 of the value on a log scale); integer parameters map one to one. Everything
// is in single precision and converts to int toward zero, never rounding, so a value between
// two steps sits at the lower step in magnitude (-0.55 with step 0.1 at -5, not -6).
namespace slidermath {

struct Range {
    int minimum = 0;
    int maximum = 0;
    bool operator==(const Range&) const = default;
};

// The slider range of a float parameter. A non-positive or non-finite step, or a log scale
// whose minimum is not positive, gives the empty range [0, 0] rather than undefined
// arithmetic; ends beyond the int range are held at it.
Range floatRange(float minimum, float maximum, float step, bool logScale);

// Position of a value within `range`: trunc(value / step) (of log10(value) on a log scale),
// computed in floating point and clamped to the range before the conversion, so any stored
// value (1e30, infinities, zero or negative on a log scale) lands on an end. Empty for a value
// that is not a number, which leaves the slider where it is.
std::optional<int> floatPosition(float value, float step, bool logScale, Range range);

// The value a position stands for: position × step, or 10^(position × step) on a log scale
// (exponent in single precision, power in double, narrowed to float).
float floatValue(int position, float step, bool logScale);

} // namespace slidermath
