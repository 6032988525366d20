/*
 * Turns a stream's duration, the container's duration or indexed frame timestamps into the
 * reported pair: ticks in the stream's time base and whole milliseconds. Missing or unusable
 * inputs yield the unknown pair.
 */
#include "player/durationmath.h"

#include "player/playbackmath.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace durationmath {

namespace {

bool usable(AVRational timeBase)
{
    return timeBase.num > 0 && timeBase.den > 0;
}

MediaDuration unknown()
{
    return {AV_NOPTS_VALUE, std::chrono::milliseconds(0)};
}

} // namespace

MediaDuration fromStreamOrContainer(int64_t streamDuration, AVRational timeBase, int64_t containerUs)
{
    if (streamDuration != AV_NOPTS_VALUE && streamDuration >= 0)
        return {streamDuration, std::chrono::milliseconds(playbackmath::toMicroseconds(streamDuration, timeBase) / 1000)};
    // The container's microseconds are rescaled into the time base, so a zero or negative rational
    // makes them unusable.
    if (containerUs == AV_NOPTS_VALUE || containerUs < 0 || !usable(timeBase))
        return unknown();
    return {av_rescale_q(containerUs, AV_TIME_BASE_Q, timeBase), std::chrono::milliseconds(containerUs / 1000)};
}

MediaDuration fromIndexedFrames(int64_t firstPts, int64_t previousPts, int64_t lastPts, AVRational timeBase)
{
    if (firstPts == AV_NOPTS_VALUE || lastPts == AV_NOPTS_VALUE || lastPts < firstPts || !usable(timeBase))
        return unknown();
    int64_t spacing = 0;
    // Example: first 0, previous 1000, last 1040 gives spacing 40 and duration 1080; a single
    // frame gives spacing 0.
    if (previousPts != AV_NOPTS_VALUE && previousPts >= firstPts && previousPts <= lastPts)
        spacing = lastPts - previousPts;
    const int64_t duration = lastPts - firstPts + spacing;
    return {duration, std::chrono::milliseconds(playbackmath::toMicroseconds(duration, timeBase) / 1000)};
}

} // namespace durationmath
