/*
 * Checks the window-size helpers against table cases. The first-start size is nine tenths of the
 * available area, raised to the minimum on either axis. The centred rectangle places a size in an
 * area without moving it left of or above the area's corner.
 */
#include "mainwindow/windowsizemath.h"

#include <gtest/gtest.h>

namespace {

// 1366 x 768 gives 1229.4 x 691.2, shown as 1229 x 691. A minimum height of 720 lifts only the
// height. A zero screen falls back to the minimum, and a zero or negative minimum leaves the 90%
// size as it is.
TEST(WindowSizeMath, FirstStartTakesMostOfTheScreenAndNeverLessThanTheMinimum)
{
    const struct {
        const char* name;
        QSize available;
        QSize minimum;
        QSize expected;
    } cases[] = {
        {"full HD", {1920, 1080}, {1000, 600}, {1728, 972}},
        {"full HD less a task bar", {1920, 1040}, {1000, 600}, {1728, 936}},
        {"laptop", {1366, 768}, {1000, 600}, {1229, 691}},
        {"laptop, tall minimum", {1366, 768}, {1000, 720}, {1229, 720}},
        {"screen smaller than the minimum", {800, 600}, {1000, 640}, {1000, 640}},
        {"no screen", {0, 0}, {1000, 640}, {1000, 640}},
        {"no minimum", {1000, 500}, {0, 0}, {900, 450}},
        {"invalid minimum", {1000, 500}, {-1, -1}, {900, 450}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowsizemath::firstStartSize(c.available, c.minimum), c.expected) << c.name;
}

// Each offset is half the spare room added to the area's origin. For example, (1366 - 1229) / 2 =
// 68.5 gives x 68, and 40 + (728 - 655) / 2 = 76.5 gives y 76. A size larger than the area keeps
// the area's origin instead of going negative.
TEST(WindowSizeMath, CentredInTheAvailableArea)
{
    const struct {
        const char* name;
        QRect available;
        QSize size;
        QRect expected;
    } cases[] = {
        {"centred", {0, 0, 1920, 1080}, {1728, 972}, {96, 54, 1728, 972}},
        {"area below a top panel", {0, 40, 1366, 728}, {1229, 655}, {68, 76, 1229, 655}},
        {"second screen", {1920, 0, 1366, 768}, {1000, 700}, {2103, 34, 1000, 700}},
        {"larger than the area", {0, 0, 800, 600}, {1000, 640}, {0, 0, 1000, 640}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowsizemath::centredIn(c.available, c.size), c.expected) << c.name;
}

} // namespace
