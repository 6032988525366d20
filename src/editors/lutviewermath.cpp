/*
 * Converts between levels 0..255 and pixel columns of the plot area, and between a gamma and the
 * mid handle's level on the log axis from black to white. Every function works only from its
 * arguments, clamping each result into range.
 */
#include "editors/lutviewermath.h"

#include <algorithm>
#include <cmath>

namespace lutviewermath {

namespace {

constexpr double kLogMin = -1.0; // log10(0.1)
constexpr double kLogMax = 1.0;  // log10(10)

} // namespace

double levelToX(int level, int width)
{
    if (width <= 2 * kMargin)
        return kMargin;
    // A width of 271 leaves a plot width of 255, so level 128 lands at 8 + 128 = 136.
    return kMargin + double(level) * (width - 2 * kMargin) / 255.0;
}

int xToLevel(double x, int width)
{
    if (width <= 2 * kMargin || !std::isfinite(x))
        return 0;
    // Widget coordinates are small; hold them first so the integer arithmetic cannot overflow.
    const long long column = static_cast<long long>(std::trunc(std::clamp(x, -1.0e6, 1.0e6)));
    // Integer division truncates toward zero, so a width of 271 and an x of 136.7 give column 136
    // and level (136 - 8) * 255 / 255 = 128. An x of 3 gives -5, which the clamp raises to 0.
    const long long level = (column - kMargin) * 255 / (width - 2 * kMargin);
    return int(std::clamp(level, 0LL, 255LL));
}

double gammaFraction(float gamma)
{
    // Gamma 1 gives 0.5 and gamma 0.1 gives 0. Gamma 0 gives minus infinity, which the clamp
    // raises to 0. A negative gamma gives NaN, which the check below turns into 0.
    const double t = (std::log10(double(gamma)) - kLogMin) / (kLogMax - kLogMin);
    if (std::isnan(t))
        return 0.0;
    return std::clamp(t, 0.0, 1.0);
}

int midLevel(int black, int white, float gamma)
{
    return black + int(std::trunc(double(white - black) * gammaFraction(gamma)));
}

MidDrag gammaForMid(int level, int black, int white)
{
    if (white - black < 2)
        return {};
    int held = level;
    if (held > white - 1)
        held = white - 1;
    else if (held < black + 1)
        held = black + 1;
    // Black 0, white 255 and level 127 give f 0.498 and gamma 10^-0.004, about 0.99. The
    // 0.001..0.999 clamp keeps the result just inside 0.1..10.
    const double f = std::clamp(double(held - black) / double(white - black), 0.001, 0.999);
    return {true, static_cast<float>(std::pow(10.0, (kLogMax - kLogMin) * f + kLogMin))};
}

} // namespace lutviewermath
