#include "editors/slidermath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace slidermath {

namespace {

// trunc toward zero of a float already known to lie within the int range.
int toInt(float v)
{
    return static_cast<int>(std::trunc(v));
}

// Holds a quotient at the ends of the int range; NaN has been ruled out by the caller.
float clampToInt(float v)
{
    // The largest float not above INT_MAX is 2147483520; INT_MIN is exact.
    constexpr float lo = static_cast<float>(std::numeric_limits<int>::min());
    constexpr float hi = 2147483520.0f;
    return std::clamp(v, lo, hi);
}

bool usableStep(float step)
{
    return std::isfinite(step) && step > 0.0f;
}

} // namespace

Range floatRange(float minimum, float maximum, float step, bool logScale)
{
    if (!usableStep(step))
        return {};
    if (logScale) {
        if (!(minimum > 0.0f) || !(maximum > 0.0f))
            return {};
        minimum = std::log10(minimum);
        maximum = std::log10(maximum);
    }
    const float lo = minimum / step;
    const float hi = maximum / step;
    if (std::isnan(lo) || std::isnan(hi))
        return {};
    Range range{toInt(clampToInt(lo)), toInt(clampToInt(hi))};
    if (range.maximum < range.minimum)
        range.maximum = range.minimum;
    return range;
}

std::optional<int> floatPosition(float value, float step, bool logScale, Range range)
{
    if (std::isnan(value))
        return std::nullopt;
    if (!usableStep(step))
        return range.minimum;
    if (logScale)
        value = std::log10(value); // -inf for 0, NaN below
    const float quotient = value / step;
    if (std::isnan(quotient))
        return range.minimum;
    const float lo = static_cast<float>(range.minimum);
    const float hi = static_cast<float>(range.maximum);
    if (quotient <= lo)
        return range.minimum;
    if (quotient >= hi)
        return range.maximum;
    return toInt(quotient);
}

float floatValue(int position, float step, bool logScale)
{
    const float scaled = static_cast<float>(position) * step;
    if (!logScale)
        return scaled;
    return static_cast<float>(std::pow(10.0, static_cast<double>(scaled)));
}

} // namespace slidermath
