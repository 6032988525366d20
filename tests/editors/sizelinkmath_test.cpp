/*
 * Table tests of the side arithmetic used to link width and height through a ratio of height over
 * width. heightFromWidth and widthFromHeight truncate toward zero and hold results between 0 and
 * the int maximum. They give no value when the ratio is zero, negative, infinite or NaN. A round
 * trip over picture sizes up to 4K must give back the exact sides, and truncatedSide and
 * truncatedText turn a double into a side and a text.
 */
#include "editors/sizelinkmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace sizelinkmathtest {

constexpr int IntMax = std::numeric_limits<int>::max();
const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(SizeLinkMath, SidesFromTheRatio)
{
    struct Case {
        int side;
        double ar;
        std::optional<int> height; // from `side` as the width
        std::optional<int> width;  // from `side` as the height
    };
    // E.g. 1000 × 0.5625 = 562.5 → 562 and 1000 / 0.5625 = 1777.8 → 1777. A side of 0 or below
    // yields 0 rather than no value, and IntMax × 0.5625 = 1207959551.4 → 1207959551.
    const Case cases[] = {
        {1000, 0.5625, 562, 1777},
        {500, 0.5625, 281, 888},
        {500, 0.8, 400, 625},
        {854, 480.0 / 854.0, 480, 1519},
        {480, 480.0 / 854.0, 269, 854},
        {1920, 1080.0 / 1920.0, 1080, 3413},
        {1080, 1080.0 / 1920.0, 607, 1920},
        {720, 576.0 / 720.0, 576, 900},
        {576, 576.0 / 720.0, 460, 720},
        {1, 0.5, 0, 2},
        {0, 0.5625, 0, 0},
        {-100, 0.5, 0, 0},
        {IntMax, 0.5625, 1207959551, IntMax},
        {IntMax, 10.0, IntMax, 214748364},
        {1000, 1e30, IntMax, 0},
        {1000, 1e-300, 0, IntMax},
        {1000, std::numeric_limits<double>::denorm_min(), 0, IntMax},
        {1000, 0.0, std::nullopt, std::nullopt},
        {1000, -0.5, std::nullopt, std::nullopt},
        {1000, Inf, std::nullopt, std::nullopt},
        {1000, -Inf, std::nullopt, std::nullopt},
        {1000, NaN, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " " << c.ar);
        EXPECT_EQ(sizelinkmath::heightFromWidth(c.side, c.ar), c.height);
        EXPECT_EQ(sizelinkmath::widthFromHeight(c.side, c.ar), c.width);
    }
}

// Every picture size up to 4K keeps its own sides through its ratio.
TEST(SizeLinkMath, PictureSizesRoundTrip)
{
    for (int w = 2; w <= 4096; w += 2) {
        for (int h : {w / 2, w * 9 / 16, w * 3 / 4, 480, 1080, 2160}) {
            if (h < 1)
                continue;
            // The ratio is computed from the picture size, and both derivations must recover that
            // exact side despite floating-point error.
            const double ar = double(h) / double(w);
            ASSERT_EQ(sizelinkmath::heightFromWidth(w, ar), h) << w << "x" << h;
            ASSERT_EQ(sizelinkmath::widthFromHeight(h, ar), w) << w << "x" << h;
        }
    }
}

TEST(SizeLinkMath, TruncatedSidesAndTexts)
{
    struct Case {
        double value;
        std::optional<int> side;
        const char* text;
    };
    // 479.99999999999994 gives the side 480 but the text "479", so only the side absorbs error
    // just below an integer. Negative values give side 0, values too large give IntMax, and NaN
    // gives no side.
    const Case cases[] = {
        {640.7, 640, "640"},
        {562.5, 562, "562"},
        {888.9, 888, "888"},
        {479.99999999999994, 480, "479"},
        {0.0, 0, "0"},
        {-0.25, 0, "0"},
        {-5.5, 0, "-5"},
        {2147483647.9, IntMax, "2147483647"},
        {3817748705.0, IntMax, "3817748705"},
        {1e30, IntMax, "1000000000000000019884624838656"},
        {Inf, IntMax, "inf"},
        {-Inf, 0, "-inf"},
        {NaN, std::nullopt, "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sizelinkmath::truncatedSide(c.value), c.side);
        EXPECT_EQ(sizelinkmath::truncatedText(c.value), QString::fromLatin1(c.text));
    }
}

} // namespace sizelinkmathtest
