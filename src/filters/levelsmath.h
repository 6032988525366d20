#pragma once

#include <array>
#include <cstdint>

// Pure arithmetic of the levels filter: the levels table and the brightness a pixel is
// measured and adjusted by.
namespace levelsmath {

using Table = std::array<uint8_t, 256>;

// Input levels black..white stretched to 0..255 with the gamma curve between them. Values
// from a session file are taken as they come: gamma is held to 0.1..10 (NaN counts as 1),
// black and white to 0..255, and a white below black meets it (a hard threshold).
Table levelsTable(int black, int white, double gamma);

// The brightness level of a pixel: the integer part of 0.2126 R + 0.7152 G + 0.0722 B in
// double precision, summed in that order.
inline int luminance(int r, int g, int b)
{
    return int(0.2126 * r + 0.7152 * g + 0.0722 * b);
}

// Each colour component of a pixel whose brightness is `level` scaled by table[level] / level
// (rounded to nearest, ties to even, held to 0..255); a pixel of brightness 0 becomes black.
// Indexed [level][component].
using ScaleTable = std::array<std::array<uint8_t, 256>, 256>;
void luminanceScaleTable(const Table& table, ScaleTable& out);

} // namespace levelsmath
