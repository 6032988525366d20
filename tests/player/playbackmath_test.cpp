/*
 * Table tests for playbackmath's pure helpers: converting timestamps to microseconds and
 * milliseconds to timestamps, time since a start pts, frame-step targets kept inside a frame
 * range, stepped speeds and volumes, speed validity and saturating step-count sums. Each row holds
 * the inputs and the expected result, and the inputs are streamed on failure to name the row.
 */
#include "player/playbackmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

// Used to check that a conversion saturates at the int64 limit instead of wrapping.
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// t is a timestamp, or milliseconds in the reverse conversion, in timeBase units.
struct MathTimeCase {
    int64_t t;
    AVRational timeBase;
    int64_t expected;
};

TEST(PlaybackMath, TimestampsAsMicroseconds)
{
    // For example, 1 tick of 1/25 s is 40000 µs. A missing pts, or a time base with a zero
    // numerator or denominator, gives 0.
    const std::vector<MathTimeCase> cases = {
        {1, {1, 25}, 40000},
        {90000, {1, 90000}, 1000000},
        {-1, {1, 3}, -333333}, // truncated toward zero
        {AV_NOPTS_VALUE, {1, 25}, 0},
        {100, {0, 1}, 0},
        {100, {1, 0}, 0},
        {kMax64 - 1, {1000000, 1}, kMax64}, // saturates instead of overflowing
    };
    for (const MathTimeCase& c : cases)
        EXPECT_EQ(playbackmath::toMicroseconds(c.t, c.timeBase), c.expected) << c.t;

    // Negative and unknown packet durations count as zero; 40 ticks of 1 ms give 40000 µs.
    EXPECT_EQ(playbackmath::packetDurationUs(-40, {1, 1000}), 0);
    EXPECT_EQ(playbackmath::packetDurationUs(AV_NOPTS_VALUE, {1, 1000}), 0);
    EXPECT_EQ(playbackmath::packetDurationUs(40, {1, 1000}), 40000);
}

TEST(PlaybackMath, MillisecondsAsTimestamps)
{
    // The conversion rounds down: 40 ms at 1/25 s is one tick, 39 ms is none, and 1001 ms at
    // 1001/30000 s is 1001·30000/(1000·1001) = 30 ticks.
    const std::vector<MathTimeCase> cases = {
        {1000, {1, 90000}, 90000},
        {40, {1, 25}, 1},
        {39, {1, 25}, 0},
        {1, {1001, 30000}, 0},
        {1001, {1001, 30000}, 30},
        {-1000, {1, 90000}, -90000},
        {1000, {0, 90000}, 0},
        {1000, {1, 0}, 0},
    };
    for (const MathTimeCase& c : cases)
        EXPECT_EQ(playbackmath::ptsForMilliseconds(c.t, c.timeBase), c.expected) << c.t;
}

TEST(PlaybackMath, TimeSinceStart)
{
    // (93600 − 3600) ticks of 1/90000 s is one second, so 1000 ms.
    EXPECT_EQ(playbackmath::millisecondsSinceStart(90000 + 3600, 3600, {1, 90000}), 1000);
    EXPECT_EQ(playbackmath::millisecondsSinceStart(1, 0, {1, 25}), 40);
    EXPECT_EQ(playbackmath::millisecondsSinceStart(AV_NOPTS_VALUE, 0, {1, 25}), 0);
    EXPECT_EQ(playbackmath::millisecondsSinceStart(100, 0, {0, 0}), 0);
}

// One row: current frame, signed step count, range first and last frame, and the expected target
// as a signed value.
struct MathStepCase {
    uint64_t frame;
    int64_t count;
    uint64_t first;
    uint64_t last;
    int64_t expected;
};

TEST(PlaybackMath, StepTargetsStayInTheRange)
{
    // Targets are clamped into the range. For example, 3 − 3 = 0 falls below the first frame 2 and
    // becomes 2, and the minimum int64 count lands on 0 without overflowing.
    const std::vector<MathStepCase> cases = {
        {5, 1, 0, 10, 6},
        {5, -1, 0, 10, 4},
        {0, -1, 0, 10, 0},   // back on the first frame
        {10, 1, 0, 10, 10},  // forward on the last
        {3, 3, 0, 10, 6},
        {3, -3, 2, 10, 2},
        {0, 0, 0, 0, 0},
        {0, 1, 0, ~0ull, -1}, // an empty track's range end is all ones, -1 as signed
        {5, std::numeric_limits<int64_t>::min(), 0, 10, 0},
    };
    for (const MathStepCase& c : cases)
        EXPECT_EQ(playbackmath::stepTarget(c.frame, c.count, c.first, c.last), c.expected) << c.frame << " " << c.count;
}

TEST(PlaybackMath, SpeedSteps)
{
    // Speeds are snapped to the nearest step before moving and are kept between 0.25 and 4. For
    // example, 10 snaps to 4 and one step down gives 2, 1.1 goes up to 1.25, and 0 goes up to 0.5.
    const std::vector<std::tuple<float, int64_t, float>> cases = {
        {2.0f, 1, 4.0f}, {4.0f, 1, 4.0f}, {0.6f, -1, 0.25f}, {0.625f, -1, 0.25f}, {1.1f, 1, 1.25f},
        {1.0f, 0, 1.0f}, {1.0f, std::numeric_limits<int>::max(), 4.0f}, {1.0f, std::numeric_limits<int>::min(), 0.25f},
        {10.0f, -1, 2.0f}, {0.0f, 1, 0.5f},
    };
    for (const auto& [speed, steps, expected] : cases)
        EXPECT_EQ(playbackmath::steppedSpeed(speed, steps), expected) << speed << " " << steps;
    EXPECT_EQ(playbackmath::nearestSpeedStep(0.625f), 1); // a tie keeps the slower step
}

TEST(PlaybackMath, VolumeStepsAndUsableSpeeds)
{
    // Volume moves in tenths clamped to 0 to 1: 0.5 up two steps is 0.7, and 0.95 up one stops at
    // 1.
    EXPECT_FLOAT_EQ(playbackmath::steppedVolume(0.95f, 1), 1.0f);
    EXPECT_FLOAT_EQ(playbackmath::steppedVolume(0.05f, -1), 0.0f);
    EXPECT_FLOAT_EQ(playbackmath::steppedVolume(0.5f, 2), 0.7f);
    EXPECT_FLOAT_EQ(playbackmath::steppedVolume(0.5f, std::numeric_limits<int>::min()), 0.0f);

    // Zero, negative, non-finite and vanishingly small speeds are refused; 1e-6 passes while 1e-10
    // does not.
    for (float bad : {0.0f, -1.0f, 1e-10f, NAN, INFINITY, -INFINITY})
        EXPECT_FALSE(playbackmath::isUsableSpeed(bad)) << bad;
    for (float good : {0.25f, 1.0f, 4.0f, 1e-6f})
        EXPECT_TRUE(playbackmath::isUsableSpeed(good)) << good;

    // Step counts add with saturation at the int limits instead of overflowing.
    EXPECT_EQ(playbackmath::addStepCounts(std::numeric_limits<int>::max(), 1), std::numeric_limits<int>::max());
    EXPECT_EQ(playbackmath::addStepCounts(std::numeric_limits<int>::min(), -1), std::numeric_limits<int>::min());
    EXPECT_EQ(playbackmath::addStepCounts(1, -1), 0);
}

} // namespace
