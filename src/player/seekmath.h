#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

// Pure decisions of a precise seek: which keyframe decoding starts from, and whether the
// container put the read position where decoding can start. Timestamps are in the video
// stream's time base.
namespace seekmath {

// The keyframe the packet index records for a frame timestamp (none for an unknown one).
using KeyframeLookup = std::function<std::optional<int64_t>(int64_t)>;

// Start "keyframe" meaning: read from the beginning of the stream.
inline constexpr int64_t kStreamStart = std::numeric_limits<int64_t>::min();

struct DecodeStart {
    int64_t keyframe = 0; // decoding starts here (kStreamStart: at the beginning)
    int64_t shown = 0;    // timestamp of the picture that ends the seek
};

// Where decoding starts to show the frame at `pts` (or, with toKeyframe, the keyframe the
// index records for it). A picture shown before its keyframe (a leading picture of an open
// group of pictures) needs the keyframe before that one; interlaced material starts one
// keyframe further back still, so field-based filters get their history. None when the index
// knows no keyframe for pts, or for the extra interlaced step.
std::optional<DecodeStart> decodeStart(int64_t pts, bool toKeyframe, bool interlaced, const KeyframeLookup& keyframeFor);

// The timestamps the container is asked to seek to, in order, until the read position is
// right: the start keyframe, then up to two keyframes further back (containers without an
// index land past the keyframe asked for), then the beginning of the stream.
std::vector<int64_t> seekAttempts(int64_t startKeyframe, const KeyframeLookup& keyframeFor);

enum class ProbeVerdict {
    Start,   // a keyframe at or before the start keyframe: decoding starts with this packet
    Skip,    // a packet before that keyframe: dropped
    Overshot // the read position lies past the start keyframe: seek further back
};

// Judges a video packet read after the container seek, before decoding has started.
ProbeVerdict probePacket(bool keyframe, int64_t pts, int64_t dts, int64_t startKeyframe);

} // namespace seekmath
