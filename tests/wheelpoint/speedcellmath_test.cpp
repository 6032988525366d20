/*
 * Tests how speedcellmath decides whether a leg between two key point marks, or an acceleration
 * over three, can be computed, and which Missing reason it gives when not. None means a number
 * exists. It also checks offLine, the measure of how far the four wheel marks of a leg stand from
 * one straight line, and standsOffLine, the flag set past its tolerance.
 */
#include "wheelpoint/speedcellmath.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using speedcellmath::Missing;
using std::chrono::milliseconds;

// Marks along y = 0: a's rear at ra, a's front at fa, b's rear at rb, b's front at fb.
KeyPoint mark(int64_t ms, double rear, double front, double rearY = 0, double frontY = 0)
{
    // KeyPoint takes frame, time, front x, front y, rear x, rear y, so the helper's rear-first
    // arguments are swapped into place here. The frame is always 0.
    return KeyPoint{0, milliseconds(ms), front, frontY, rear, rearY};
}

TEST(SpeedCellMath, WhyALegHasNoNumber)
{
    // A NaN wheel base is the unset one; a zero wheel base is refused for the same reason.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        KeyPoint a, b;
        double wheelBase;
        Missing distance, speed;
    };
    // Distance needs the wheel base and the marks in rear-before-front order; speed also needs two
    // distinct times, which is why "same time" misses only its speed. In "a's rear on b's front",
    // b's front at x 0 coincides with a's rear at x 0.
    const Case cases[] = {
        {"computable", mark(0, 0, 100), mark(1000, 300, 400), 2.0, Missing::None, Missing::None},
        {"no wheel base", mark(0, 0, 100), mark(1000, 300, 400), nan, Missing::NoWheelBase, Missing::NoWheelBase},
        {"zero wheel base", mark(0, 0, 100), mark(1000, 300, 400), 0.0, Missing::NoWheelBase, Missing::NoWheelBase},
        {"same time", mark(500, 0, 100), mark(500, 300, 400), 2.0, Missing::None, Missing::SameTime},
        {"b's points swapped", mark(0, 0, 100), mark(1000, 400, 300), 2.0, Missing::WrongOrder, Missing::WrongOrder},
        {"a's front on a's rear", mark(0, 0, 0), mark(1000, 300, 400), 2.0, Missing::SamePlace, Missing::SamePlace},
        {"b's rear on b's front", mark(0, 0, 100), mark(1000, 400, 400), 2.0, Missing::SamePlace, Missing::SamePlace},
        {"a's rear on b's front", mark(0, 0, 100), mark(1000, -50, 0), 2.0, Missing::SamePlace, Missing::SamePlace},
        // No movement is a distance of 0, not a missing one.
        {"standing still", mark(0, 0, 100), mark(1000, 0, 100), 2.0, Missing::None, Missing::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(speedcellmath::legDistance(c.a, c.b, c.wheelBase), c.distance) << c.name;
        EXPECT_EQ(speedcellmath::legSpeed(c.a, c.b, c.wheelBase), c.speed) << c.name;
    }
}

TEST(SpeedCellMath, AccelerationNeedsBothLegsAndAHalfSpan)
{
    // Three marks at 0, 400 and 1000 ms, each with its rear behind its front, so both legs and the
    // outer span are computable.
    const KeyPoint a = mark(0, 0, 100);
    const KeyPoint b = mark(400, 200, 300);
    const KeyPoint c = mark(1000, 500, 600);
    EXPECT_EQ(speedcellmath::acceleration(a, b, c, 2.0), Missing::None);
    EXPECT_EQ(speedcellmath::acceleration(a, b, c, std::numeric_limits<double>::quiet_NaN()), Missing::NoWheelBase);
    // b at a's time leaves the first leg with no time.
    EXPECT_EQ(speedcellmath::acceleration(a, mark(0, 200, 300), c, 2.0), Missing::SameTime);
    // c's front and rear swapped make the second leg out of order.
    EXPECT_EQ(speedcellmath::acceleration(a, b, mark(1000, 600, 500), 2.0), Missing::WrongOrder);
    // Times going back: both legs have a time, the span between the outer marks has none.
    EXPECT_EQ(speedcellmath::acceleration(a, b, mark(1, 500, 600), 2.0), Missing::SameTime);
}

TEST(SpeedCellMath, MarksOffOneLine)
{
    struct Case {
        const char* name;
        KeyPoint a, b;
        double offLine;
        bool flagged;
    };
    // By the stated tolerance the 400 px leg allows 4 px: 4 px off passes, 5 px off is flagged. In
    // these cases offLine equals the stray mark's y offset, checked to 1e-9.
    const Case cases[] = {
        {"on the line", mark(0, 0, 100), mark(1000, 300, 400), 0.0, false},
        // Within the tolerance: 2 px, or 1 % of the leg on the picture (400 px here).
        {"a front 1.5 px off", mark(0, 0, 100, 0, 1.5), mark(1000, 300, 400), 1.5, false},
        {"b rear 4 px off", mark(0, 0, 100), mark(1000, 300, 400, 4.0, 0), 4.0, false},
        {"b rear 5 px off", mark(0, 0, 100), mark(1000, 300, 400, -5.0, 0), 5.0, true},
        {"a front 60 px off", mark(0, 0, 100, 0, 60), mark(1000, 300, 400), 60.0, true},
        {"one point", mark(0, 0, 100), mark(1000, 300, 0), 0.0, false},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(speedcellmath::offLine(c.a, c.b), c.offLine, 1e-9) << c.name;
        EXPECT_EQ(speedcellmath::standsOffLine(c.a, c.b), c.flagged) << c.name;
    }
}

} // namespace
