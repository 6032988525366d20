#include "editors/sizelinkmath.h"

#include <cmath>
#include <limits>

namespace sizelinkmath {

std::optional<int> truncatedSide(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    if (value <= 0.0)
        return 0;
    // A quotient of two picture sizes is either whole or at least 1/16384 off a whole number;
    // rounding error is far below that.
    const double tolerant = std::floor(value + 1e-9 + value * 1e-12);
    constexpr double top = double(std::numeric_limits<int>::max());
    return tolerant >= top ? std::numeric_limits<int>::max() : int(tolerant);
}

namespace {

bool usable(double ar)
{
    return std::isfinite(ar) && ar > 0.0;
}

} // namespace

std::optional<int> heightFromWidth(int width, double ar)
{
    if (!usable(ar))
        return std::nullopt;
    return truncatedSide(double(width) * ar);
}

std::optional<int> widthFromHeight(int height, double ar)
{
    if (!usable(ar))
        return std::nullopt;
    return truncatedSide(double(height) / ar);
}

QString truncatedText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    double whole = std::trunc(value);
    if (whole == 0.0)
        whole = 0.0; // no "-0"
    return QString::number(whole, 'f', 0);
}

} // namespace sizelinkmath
