#pragma once

#include <QString>

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

// One frame of a video track: what the index parser records per decoded frame, and, once
// the frames are sorted by timestamp, one row of the packet index.
struct PacketIndexResult {
    int64_t frameNumber = 0;  // position in presentation order, assigned when numbered
    int32_t samePtsCount = 0; // 0 for the first of a run of equal timestamps, then 1, 2, ...
    bool keyframe = false;
    int64_t pts = AV_NOPTS_VALUE;         // the frame timestamp
    int64_t keyframePts = AV_NOPTS_VALUE; // keyframe from which decoding reaches this frame

    bool operator==(const PacketIndexResult&) const = default;
};

// What one parse task hands back: the frames in decoding order, or why there are none.
// Reported as a single block, so a long track costs one result, not one per frame.
struct PacketIndexParse {
    std::vector<PacketIndexResult> frames;
    QString failure; // empty when the track was read to its end
};

// Sorts the frames of a track (given in decoding order) into presentation order and numbers
// them: stable by timestamp, so untimestamped frames come first and frames sharing a timestamp
// keep their order; samePtsCount counts within each run of equal timestamps. Returns the
// number of untimestamped frames at the start.
size_t numberFrames(std::vector<PacketIndexResult>& frames);
