#pragma once

#include <chrono>
#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

// What the player reports as the length of the media. Streams do not always carry a duration
// (Matroska and WebM never do), so it comes from the first source that knows it: the stream,
// then the container, then, once the frames are indexed, the end of the last frame.
namespace durationmath {

struct MediaDuration {
    int64_t duration = 0;           // in the stream's time base; AV_NOPTS_VALUE when unknown
    std::chrono::milliseconds total{0}; // 0 when unknown
};

// The stream's own duration (in its time base) when it has one, else the container's
// (`containerUs`, microseconds, AV_NOPTS_VALUE when unknown) taken into the time base.
// Milliseconds are truncated from whichever source was used, so the whole seconds shown
// agree with the source's own figure.
MediaDuration fromStreamOrContainer(int64_t streamDuration, AVRational timeBase, int64_t containerUs);

// From the index: the end of the last frame, `lastPts` plus the spacing of the last two frames
// (`previousPts`, AV_NOPTS_VALUE with one frame only), measured from the first frame's
// `firstPts`. Unknown when a timestamp is missing or the order is absurd.
MediaDuration fromIndexedFrames(int64_t firstPts, int64_t previousPts, int64_t lastPts, AVRational timeBase);

} // namespace durationmath
