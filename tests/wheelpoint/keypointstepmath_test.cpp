/*
 * Checks the two pure functions of keypointstepmath against tables: target, the key point index a
 * step of some count reaches among n key points, and enabledDirections, the step directions
 * offered there. A position is before the first key point (nullopt), exactly on key point i, or
 * after i and short of the next one. Each row prints its inputs when it fails.
 */
#include "wheelpoint/keypointstepmath.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using keypointstepmath::Down;
using keypointstepmath::None;
using keypointstepmath::Up;

// on(i) is a position exactly on key point i; after(i) is one past key point i but not yet on i +
// 1.
std::optional<KeyPointIndex> on(int index)
{
    return KeyPointIndex{index, true};
}

std::optional<KeyPointIndex> after(int index)
{
    return KeyPointIndex{index, false};
}

constexpr std::nullopt_t before = std::nullopt;

TEST(KeyPointStepMath, Targets)
{
    // A target of -1 means no key point is reached. Counts past either end stop at 0 or n - 1: 9
    // steps up from before three key points give 2, and -5 from on(0) give 0. From after(1) one
    // step down lands on key point 1 itself, the one just passed.
    const struct {
        int n;
        std::optional<KeyPointIndex> at;
        int steps;
        int target;
    } cases[] = {
        {0, before, 1, -1},
        {3, before, 1, 0},    {3, before, 2, 1},    {3, before, 9, 2},   {3, before, -1, -1},
        {1, before, 1, 0}, // a single key point is reached from before it
        {1, before, -1, -1},
        {3, on(1), 1, 2},     {3, on(1), -1, 0},    {3, on(2), 1, 2},    {3, on(0), -5, 0},
        {3, after(1), -1, 1}, {3, after(1), 1, 2},  {3, after(1), -2, 0}, {3, after(0), -3, 0},
        {3, after(1), 5, 2},  {3, after(2), 1, 2},  {1, after(0), 1, 0}, {1, on(0), 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keypointstepmath::target(c.n, c.at, c.steps), c.target)
            << "n " << c.n << " at " << (c.at ? c.at->index : -1) << (c.at && c.at->exact ? " exact" : "")
            << " steps " << c.steps;
}

TEST(KeyPointStepMath, DirectionsOffered)
{
    // Only Up is offered before or on the first key point, only Down on or after the last, both in
    // between. With a single key point Up is still offered before and on it.
    const struct {
        int n;
        std::optional<KeyPointIndex> at;
        int directions;
    } cases[] = {
        {0, before, None},    {3, before, Up},          {3, on(0), Up},         {3, after(0), Up},
        {3, on(1), Up | Down}, {3, after(1), Up | Down}, {3, on(2), Down},      {3, after(2), Down},
        {1, before, Up},      {1, on(0), Up},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keypointstepmath::enabledDirections(c.n, c.at), c.directions)
            << "n " << c.n << " at " << (c.at ? c.at->index : -1);
}

} // namespace
