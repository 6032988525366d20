/*
 * Checks two ways of finding a media duration, each returning the duration in stream time-base
 * units and the total in milliseconds. One takes the stream's own duration or, failing that, the
 * container's microseconds. The other works from the timestamps of the first, previous and last
 * indexed frames. Unusable input gives AV_NOPTS_VALUE and a zero total.
 */
#include "player/durationmath.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

using std::chrono::milliseconds;

// Worked: 512000 ticks at 1/12800 is 40 s, so the container's 9 s is ignored. 4'000'000 µs at
// 1/90000 is 360000 ticks. 3'999'999 µs rounds to 4000 ticks at 1/1000, yet the total truncates to
// 3999 ms.
TEST(DurationMath, StreamThenContainer)
{
    struct Case {
        const char* what;
        int64_t stream;
        AVRational timeBase;
        int64_t containerUs;
        int64_t duration;
        int64_t totalMs;
    };
    const Case cases[] = {
        {"the stream's own", 512000, {1, 12800}, 9'000'000, 512000, 40000},
        {"Matroska: the container's", AV_NOPTS_VALUE, {1, 1000}, 4'040'000, 4040, 4040},
        {"container in a 90 kHz base", AV_NOPTS_VALUE, {1, 90000}, 4'000'000, 360000, 4000},
        {"sub-millisecond container truncates", AV_NOPTS_VALUE, {1, 1000}, 3'999'999, 4000, 3999},
        {"neither", AV_NOPTS_VALUE, {1, 1000}, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0},
        {"negative container", AV_NOPTS_VALUE, {1, 1000}, -5, AV_NOPTS_VALUE, 0},
        {"no time base", AV_NOPTS_VALUE, {0, 1}, 4'000'000, AV_NOPTS_VALUE, 0},
        {"negative stream falls back", -40, {1, 1000}, 2'000'000, 2000, 2000},
    };
    for (const Case& c : cases) {
        const durationmath::MediaDuration d = durationmath::fromStreamOrContainer(c.stream, c.timeBase, c.containerUs);
        EXPECT_EQ(d.duration, c.duration) << c.what;
        EXPECT_EQ(d.total, milliseconds(c.totalMs)) << c.what;
    }
}

// The span runs from the first frame to the last, plus one frame step of last minus previous: 99 ×
// 40 = 3960, plus 40, gives 4000. With no previous frame the step is zero. A previous frame after
// the last adds nothing, giving 3960.
TEST(DurationMath, EndOfTheLastIndexedFrame)
{
    struct Case {
        const char* what;
        int64_t first;
        int64_t previous;
        int64_t last;
        AVRational timeBase;
        int64_t duration;
        int64_t totalMs;
    };
    const Case cases[] = {
        {"100 frames at 25 fps", 0, 98 * 40, 99 * 40, {1, 1000}, 4000, 4000},
        {"from a start offset", 126000, 126000 + 98 * 3600, 126000 + 99 * 3600, {1, 90000}, 360000, 4000},
        {"one frame", 500, AV_NOPTS_VALUE, 500, {1, 1000}, 0, 0},
        {"no timestamps", AV_NOPTS_VALUE, AV_NOPTS_VALUE, AV_NOPTS_VALUE, {1, 1000}, AV_NOPTS_VALUE, 0},
        {"last before first", 1000, 500, 400, {1, 1000}, AV_NOPTS_VALUE, 0},
        {"previous outside the run", 0, 5000, 3960, {1, 1000}, 3960, 3960},
    };
    for (const Case& c : cases) {
        const durationmath::MediaDuration d = durationmath::fromIndexedFrames(c.first, c.previous, c.last, c.timeBase);
        EXPECT_EQ(d.duration, c.duration) << c.what;
        EXPECT_EQ(d.total, milliseconds(c.totalMs)) << c.what;
    }
}

} // namespace
