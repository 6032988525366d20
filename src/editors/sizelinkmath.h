#pragma once

#include <QString>

#include <optional>

// Arithmetic of the size edits: one side derived from the other through a proportion, and a
// stored real-valued side shown as a whole number. Pure functions.
namespace sizelinkmath {

// `height` = `width` x `ar`, and `width` = `height` / `ar`, truncated toward zero. A product
// that lies within rounding error below a whole number counts as that number (854 x 480/854
// gives 480, not 479). The result is clamped to 0 .. INT_MAX. Nothing when `ar` is not a
// positive finite number (a ratio not yet known).
std::optional<int> heightFromWidth(int width, double ar);
std::optional<int> widthFromHeight(int height, double ar);

// A real number truncated toward zero as above, clamped to 0 .. INT_MAX; nothing for NaN.
std::optional<int> truncatedSide(double value);

// A stored side as the crop's size edit shows it after a change: the decimal integer
// truncated toward zero, of any magnitude ("inf" and "nan" as they are).
QString truncatedText(double value);

} // namespace sizelinkmath
