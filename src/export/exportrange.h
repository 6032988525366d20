#pragma once

#include "base/expected.h"

#include <cstdint>
#include <optional>

class PacketIndex;

// The frames an export covers, both included, with their timestamps (stream time base) and
// the keyframe timestamp decoding starts from. Looked up in the finished packet index.
struct ExportRange {
    int64_t firstFrame = 0;
    int64_t lastFrame = 0;
    int64_t firstPts = 0;
    int64_t lastPts = 0;
    // The keyframe the first frame depends on; none when the index does not know it (the
    // run then decodes from the start of the file).
    std::optional<int64_t> seekPts;

    // Fails, naming the frame, when a number has no timestamp in the index (outside it, the
    // index not built, an entry without timestamp) or the range is inverted.
    static Expected<ExportRange> lookup(const PacketIndex& index, int64_t firstFrame, int64_t lastFrame);
};
