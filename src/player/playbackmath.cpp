/*
 * Implements the player's arithmetic by widening to __int128, so products such as t × num ×
 * 1,000,000 cannot overflow before the division; saturateToInt64 clamps each result back into the
 * int64 range. Frame, speed and volume steps clamp to their ranges.
 */
#include "player/playbackmath.h"

#include <algorithm>
#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/avutil.h>
}

namespace playbackmath {

namespace {

int64_t saturateToInt64(__int128 value)
{
    constexpr __int128 lo = std::numeric_limits<int64_t>::min();
    constexpr __int128 hi = std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(std::clamp(value, lo, hi));
}

} // namespace

// Example: t = 90000 in {1, 90000} gives 90000 × 1 × 1,000,000 / 90000 = 1,000,000 µs.
int64_t toMicroseconds(int64_t t, AVRational timeBase)
{
    if (t == AV_NOPTS_VALUE || timeBase.num == 0 || timeBase.den == 0)
        return 0;
    // C++ division truncates toward zero, as the 64-bit formula does.
    return saturateToInt64(static_cast<__int128>(t) * timeBase.num * 1'000'000 / timeBase.den);
}

int64_t packetDurationUs(int64_t duration, AVRational timeBase)
{
    if (duration == AV_NOPTS_VALUE || duration <= 0)
        return 0;
    return toMicroseconds(duration, timeBase);
}

// Example: 1500 ms in {1, 90000} gives 90000 × 1500 × 1000 / 1,000,000 = 135000.
int64_t ptsForMilliseconds(int64_t milliseconds, AVRational timeBase)
{
    if (timeBase.num == 0 || timeBase.den == 0)
        return 0;
    return saturateToInt64(static_cast<__int128>(timeBase.den) * milliseconds * 1000 / (static_cast<__int128>(timeBase.num) * 1'000'000));
}

int64_t millisecondsSinceStart(int64_t timestamp, int64_t startPts, AVRational timeBase)
{
    if (timestamp == AV_NOPTS_VALUE || startPts == AV_NOPTS_VALUE)
        return 0;
    // The difference is taken in 128 bits and saturated, because toMicroseconds takes an int64.
    const __int128 delta = static_cast<__int128>(timestamp) - startPts;
    return toMicroseconds(saturateToInt64(delta), timeBase) / 1000;
}

int64_t stepTarget(uint64_t frameNumber, int64_t count, uint64_t firstFrame, uint64_t lastFrame)
{
    // Example: frame 10, count −15, range [0, 100]: wanted is −5, raised to 0.
    const int64_t wanted = saturateToInt64(static_cast<__int128>(static_cast<int64_t>(frameNumber)) + count);
    return std::min(static_cast<int64_t>(lastFrame), std::max(static_cast<int64_t>(firstFrame), wanted));
}

int nearestSpeedStep(float speed)
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(kSpeedSteps.size()); ++i) {
        // Strict less-than keeps the earlier, slower step on a tie: 0.875 lies 0.125 from both
        // 0.75 and 1.0 and gets index 2.
        if (std::fabs(kSpeedSteps[i] - speed) < std::fabs(kSpeedSteps[best] - speed))
            best = i;
    }
    return best;
}

float steppedSpeed(float speed, int64_t steps)
{
    const int64_t last = static_cast<int64_t>(kSpeedSteps.size()) - 1;
    // Clamp the step count first so a huge count cannot overflow the sum.
    const int64_t index = std::clamp<int64_t>(nearestSpeedStep(speed) + std::clamp<int64_t>(steps, -last, last), 0, last);
    return kSpeedSteps[static_cast<std::size_t>(index)];
}

float steppedVolume(float volume, int64_t steps)
{
    // Twenty steps already move 2.0, beyond the whole 0..1 range, so clamping here changes no
    // result.
    const float delta = static_cast<float>(std::clamp<int64_t>(steps, -20, 20)) * 0.1f;
    float x = delta + volume;
    if (x > 1.0f)
        x = 1.0f;
    if (x < 0.0f)
        x = 0.0f;
    return x;
}

bool isUsableSpeed(float speed)
{
    return std::isfinite(speed) && static_cast<double>(speed) > 1e-9;
}

int addStepCounts(int a, int b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    // Example: INT_MAX + 1 is formed in 64 bits and saturates to INT_MAX.
    return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace playbackmath
