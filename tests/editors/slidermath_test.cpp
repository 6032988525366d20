/*
 * Table tests of the float slider arithmetic. floatRange turns a float minimum, maximum and step
 * into an integer position range, counting steps of the value, or of its log10 in log mode.
 * floatPosition turns a value into a position within such a range. floatValue turns a position
 * back into a value. Unusable steps and log minimums of zero or below give the empty range {0, 0}.
 * Values outside the range are clamped before conversion, and NaN gives no position.
 */
#include "editors/slidermath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace slidermathtest {

using slidermath::Range;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SliderMath, RangeCountsStepsAndRefusesUnusableSteps)
{
    struct Case {
        const char* what;
        float minimum, maximum, step;
        bool log;
        Range expected;
    };
    // E.g. -2..2 with step 0.1 gives -20..20. In log mode 0.01..100 has log10 -2..2, which with
    // step 0.01 gives -200..200. The upper end 2147483520 is 2^31 − 128, the largest float below
    // 2^31.
    const Case cases[] = {
        {"linear", -2.0f, 2.0f, 0.1f, false, {-20, 20}},
        {"linear, ends truncated toward zero", -0.55f, 0.57f, 0.1f, false, {-5, 5}},
        {"integer steps", 0.0f, 255.0f, 1.0f, false, {0, 255}},
        {"log", 0.01f, 100.0f, 0.01f, true, {-200, 200}},
        {"zero step", 0.0f, 1.0f, 0.0f, false, {0, 0}},
        {"negative step", 0.0f, 1.0f, -0.1f, false, {0, 0}},
        {"step not a number", 0.0f, 1.0f, kNaN, false, {0, 0}},
        {"infinite step", 0.0f, 1.0f, kInf, false, {0, 0}},
        {"log of a zero minimum", 0.0f, 10.0f, 0.1f, true, {0, 0}},
        {"log of a negative minimum", -1.0f, 10.0f, 0.1f, true, {0, 0}},
        {"ends beyond int", -1e30f, 1e30f, 0.001f, false, {std::numeric_limits<int>::min(), 2147483520}},
        {"inverted ends", 5.0f, 1.0f, 1.0f, false, {5, 5}},
        {"minimum not a number", kNaN, 1.0f, 1.0f, false, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slidermath::floatRange(c.minimum, c.maximum, c.step, c.log), c.expected) << c.what;
}

TEST(SliderMath, PositionTruncatesAndClampsBeforeConverting)
{
    struct Case {
        const char* what;
        float value, step;
        bool log;
        Range range;
        std::optional<int> expected;
    };
    const Range wide{-100, 100};
    // Log mode: log10(0.5) = -0.301, and over 0.01 that is -30.1, which truncates to -30. Values
    // whose log is undefined go to the range bottom.
    const Case cases[] = {
        {"between steps: the lower step", 0.57f, 0.1f, false, wide, 5},
        {"negative: toward zero, not floor", -0.55f, 0.1f, false, wide, -5},
        {"on a step", 1.0f, 0.5f, false, wide, 2},
        {"log: log10(0.5) / 0.01", 0.5f, 0.01f, true, {-200, 200}, -30},
        {"above the range", 1e30f, 0.1f, false, wide, 100},
        {"below the range", -1e30f, 0.1f, false, wide, -100},
        {"infinity", kInf, 0.1f, false, wide, 100},
        {"log of zero: the bottom", 0.0f, 0.1f, true, wide, -100},
        {"log of a negative value: the bottom", -3.0f, 0.1f, true, wide, -100},
        {"not a number: left alone", kNaN, 0.1f, false, wide, std::nullopt},
        {"no usable step: the bottom", 3.0f, 0.0f, false, {0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slidermath::floatPosition(c.value, c.step, c.log, c.range), c.expected) << c.what;
}

TEST(SliderMath, ValueOfAPosition)
{
    EXPECT_EQ(slidermath::floatValue(5, 0.1f, false), 5.0f * 0.1f);
    EXPECT_EQ(slidermath::floatValue(-5, 0.1f, false), -5.0f * 0.1f);
    EXPECT_EQ(slidermath::floatValue(0, 0.1f, false), 0.0f);
    // 10^-0.3, the exponent in single precision.
    const float log = slidermath::floatValue(-30, 0.01f, true);
    // The exponent -30 × 0.01 is formed in single precision and only then raised in double, so the
    // result matches exactly. Position 0 in log mode gives 10^0 = 1.
    EXPECT_EQ(log, static_cast<float>(std::pow(10.0, static_cast<double>(-30.0f * 0.01f))));
    EXPECT_NEAR(log, 0.501187f, 1e-6f);
    EXPECT_EQ(slidermath::floatValue(0, 0.01f, true), 1.0f);
}

} // namespace slidermathtest
