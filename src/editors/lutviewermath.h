#pragma once

// Geometry of the levels viewer: levels 0..255 spread over the plot area, which leaves 8 pixels
// on either side, and the gamma on a log axis from 0.1 to 10 (gamma 1 halfway). Pure
// functions, safe for any input: a widget too narrow to plot, black above white, or a gamma
// that is not finite give defined results.
namespace lutviewermath {

// Sides of the plot area and height of the handle strip under it.
inline constexpr int kMargin = 8;
inline constexpr int kStripHeight = 25;
// A press within this many levels of a handle grabs it.
inline constexpr int kGrabLevels = 8;

// The x of a level's centre; 8 for every level when the width is 16 or less.
double levelToX(int level, int width);
// The level under pixel column x, clamped to 0..255; 0 when the width is 16 or less.
int xToLevel(double x, int width);
// Where a gamma sits on the log axis, 0..1 (NaN counts as 0).
double gammaFraction(float gamma);
// The level of the mid handle between black and white.
int midLevel(int black, int white, float gamma);
// The gamma for the mid handle dragged to `level`: the level is held inside black..white and
// the fraction to 0.001..0.999. Empty (no change) when white - black < 2, where no level lies
// strictly between them.
struct MidDrag {
    bool valid = false;
    float gamma = 1.0f;
};
MidDrag gammaForMid(int level, int black, int white);

} // namespace lutviewermath
