/*
 * Checks the pure maths of the levels viewer. It maps a pixel column to one of 256 levels and
 * back, places the middle handle on a logarithmic gamma axis, and recovers a gamma from a dragged
 * middle handle. Each test runs a table of named cases, so a failure reports the name of its case.
 */
#include "editors/lutviewermath.h"

#include <gtest/gtest.h>

#include <limits>

namespace lutviewermathtest {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(LutViewerMath, LevelsAndColumns)
{
    struct Case {
        const char* what;
        int width;
        double x;
        int level;
    };
    // The expected levels match (int(x) − 8) · 255 / (width − 16), truncated and held to 0..255.
    // At width 352, x 10.9 becomes 10, and 2 · 255 / 336 ≈ 1.5 gives level 1. At width 17 the
    // single column at x 9 is already level 255. A width of 16 or less gives 0.
    const Case cases[] = {
        {"left of the plot", 352, 0.0, 0},
        {"just left of the plot", 352, 7.0, 0},
        {"left edge", 352, 8.0, 0},
        {"x 9", 352, 9.0, 0},
        {"x 10", 352, 10.0, 1},
        {"fraction truncated", 352, 10.9, 1},
        {"middle", 352, 176.0, 127},
        {"right edge", 352, 344.0, 255},
        {"right of the plot", 352, 351.0, 255},
        {"far left", 352, -5000.0, 0},
        {"not a number", 352, double(kNaN), 0},
        {"too narrow to plot", 16, 100.0, 0},
        {"no width", 0, 100.0, 0},
        {"narrow", 17, 9.0, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lutviewermath::xToLevel(c.x, c.width), c.level) << c.what;

    // levelToX inverts the mapping: level 127 lands at 8 + 127 · 336 / 255 ≈ 175.34. A width with
    // no plot area puts every level at the left edge, x 8.
    EXPECT_DOUBLE_EQ(lutviewermath::levelToX(0, 352), 8.0);
    EXPECT_NEAR(lutviewermath::levelToX(127, 352), 175.34, 0.01);
    EXPECT_DOUBLE_EQ(lutviewermath::levelToX(255, 352), 344.0);
    EXPECT_DOUBLE_EQ(lutviewermath::levelToX(200, 16), 8.0);
    EXPECT_DOUBLE_EQ(lutviewermath::levelToX(200, -3), 8.0);
}

TEST(LutViewerMath, MidHandleSitsOnTheLogGammaAxis)
{
    struct Case {
        const char* what;
        int black, white;
        float gamma;
        int mid;
    };
    // The expected mids match black + (white − black) · (log10(gamma) + 1) / 2 on a 0.1..10 axis,
    // so gamma 1 gives 127.5, truncated to 127. A gamma that is off the axis, zero, negative or
    // NaN ends at one end. A reversed black and white give the same mid as the ordered pair.
    const Case cases[] = {
        {"defaults", 0, 255, 1.0f, 127},
        {"lowest gamma", 0, 255, 0.1f, 0},
        {"highest gamma", 0, 255, 10.0f, 255},
        {"below the axis", 0, 255, 0.01f, 0},
        {"above the axis", 0, 255, 100.0f, 255},
        {"zero gamma", 0, 255, 0.0f, 0},
        {"negative gamma", 0, 255, -1.0f, 0},
        {"gamma not a number", 0, 255, kNaN, 0},
        {"infinite gamma", 0, 255, kInf, 255},
        {"narrowed points", 100, 200, 1.0f, 150},
        {"black above white", 200, 100, 1.0f, 150},
        {"equal points", 50, 50, 1.0f, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lutviewermath::midLevel(c.black, c.white, c.gamma), c.mid) << c.what;
}

TEST(LutViewerMath, GammaOfADraggedMidHandle)
{
    struct Case {
        const char* what;
        int level, black, white;
        bool valid;
        float gamma;
    };
    // The expected gammas match 10^(2t − 1), with t = (level − black) / (white − black), after the
    // level is held to black+1..white−1. Level 0 is treated as 1, which gives 10^(2/255 − 1) ≈
    // 0.10182. Fewer than two levels between the points gives an invalid drag.
    const Case cases[] = {
        {"level 127", 127, 0, 255, true, 0.99101f},
        {"level 128", 128, 0, 255, true, 1.00907f},
        {"black end", 0, 0, 255, true, 0.10182f},
        {"one above black", 1, 0, 255, true, 0.10182f},
        {"white end", 255, 0, 255, true, 9.82103f},
        {"one below white", 254, 0, 255, true, 9.82103f},
        {"two levels apart", 0, 10, 12, true, 1.0f},
        {"two levels apart, above", 200, 10, 12, true, 1.0f},
        {"one level apart", 11, 10, 11, false, 1.0f},
        {"equal points", 10, 10, 10, false, 1.0f},
        {"black above white", 10, 20, 10, false, 1.0f},
    };
    for (const Case& c : cases) {
        const lutviewermath::MidDrag drag = lutviewermath::gammaForMid(c.level, c.black, c.white);
        EXPECT_EQ(drag.valid, c.valid) << c.what;
        // The gamma of an invalid drag is left unchecked.
        if (c.valid) {
            EXPECT_NEAR(drag.gamma, c.gamma, 0.00001f) << c.what;
        }
    }
}

} // namespace lutviewermathtest
