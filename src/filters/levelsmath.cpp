/*
 * Builds the levels table and, from it, the per-brightness scale table. Every entry is rounded to
 * nearest and clamped to a byte.
 */
#include "filters/levelsmath.h"

#include <algorithm>
#include <cmath>

namespace levelsmath {

namespace {

uint8_t levelsmathRoundToByte(double value)
{
    // The default rounding mode rounds ties to even.
    return uint8_t(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

} // namespace

Table levelsTable(int black, int white, double gamma)
{
    if (std::isnan(gamma))
        gamma = 1.0;
    gamma = std::clamp(gamma, 0.1, 10.0);
    black = std::clamp(black, 0, 255);
    white = std::clamp(white, 0, 255);
    white = std::max(white, black);
    Table table{};
    for (int i = 0; i < 256; ++i) {
        // Checking black first means that when white equals black, that level maps to 0 and every
        // level above it to 255. For black 16, white 235 and gamma 1, level 126 gives 110 / 219 *
        // 255 ≈ 128.08, so 128.
        if (i <= black)
            table[size_t(i)] = 0;
        else if (i >= white)
            table[size_t(i)] = 255;
        else
            table[size_t(i)] = levelsmathRoundToByte(
                std::pow(double(i - black) / double(white - black), 1.0 / gamma) * 255.0);
    }
    return table;
}

void luminanceScaleTable(const Table& table, ScaleTable& out)
{
    // Level 0 has no ratio, since dividing by it would be by zero, so its row stays all zero.
    out[0].fill(0);
    for (int level = 1; level < 256; ++level) {
        // For table[100] = 150 the ratio is 1.5; a component of 200 gives 300, clamped to 255.
        const double ratio = double(table[size_t(level)]) / double(level);
        for (int v = 0; v < 256; ++v)
            out[size_t(level)][size_t(v)] = levelsmathRoundToByte(double(v) * ratio);
    }
}

} // namespace levelsmath
