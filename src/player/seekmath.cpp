#include "player/seekmath.h"

#include <algorithm>

extern "C" {
#include <libavutil/avutil.h>
}

namespace seekmath {

namespace {

// The keyframe recorded for a keyframe is the one before it; the first names itself.
std::optional<int64_t> keyframeBefore(int64_t keyframe, const KeyframeLookup& keyframeFor)
{
    if (keyframe == kStreamStart)
        return std::nullopt;
    const std::optional<int64_t> earlier = keyframeFor(keyframe);
    if (!earlier || *earlier >= keyframe)
        return std::nullopt;
    return earlier;
}

} // namespace

std::optional<DecodeStart> decodeStart(int64_t pts, bool toKeyframe, bool interlaced, const KeyframeLookup& keyframeFor)
{
    const std::optional<int64_t> recorded = keyframeFor(pts);
    if (!recorded)
        return std::nullopt;
    DecodeStart start{*recorded, toKeyframe ? *recorded : pts};
    // Leading pictures: each step goes strictly back, so this ends.
    while (start.keyframe > start.shown) {
        const std::optional<int64_t> earlier = keyframeBefore(start.keyframe, keyframeFor);
        start.keyframe = earlier ? *earlier : kStreamStart;
    }
    if (interlaced && start.keyframe != kStreamStart) {
        const std::optional<int64_t> earlier = keyframeFor(start.keyframe);
        if (!earlier)
            return std::nullopt;
        start.keyframe = std::min(*earlier, start.keyframe);
    }
    return start;
}

std::vector<int64_t> seekAttempts(int64_t startKeyframe, const KeyframeLookup& keyframeFor)
{
    std::vector<int64_t> attempts{startKeyframe};
    for (int step = 0; step < 2; ++step) {
        const std::optional<int64_t> earlier = keyframeBefore(attempts.back(), keyframeFor);
        if (!earlier)
            break;
        attempts.push_back(*earlier);
    }
    if (attempts.back() != kStreamStart)
        attempts.push_back(kStreamStart);
    return attempts;
}

ProbeVerdict probePacket(bool keyframe, int64_t pts, int64_t dts, int64_t startKeyframe)
{
    if (startKeyframe == kStreamStart)
        return ProbeVerdict::Start;
    if (keyframe) {
        const int64_t shownAt = pts != AV_NOPTS_VALUE ? pts : dts;
        if (shownAt == AV_NOPTS_VALUE)
            return ProbeVerdict::Skip;
        return shownAt <= startKeyframe ? ProbeVerdict::Start : ProbeVerdict::Overshot;
    }
    // Everything decoded before the start keyframe has a lower decoding timestamp than the
    // keyframe's, which is at most its presentation timestamp.
    const int64_t decodedAt = dts != AV_NOPTS_VALUE ? dts : pts;
    if (decodedAt != AV_NOPTS_VALUE && decodedAt > startKeyframe)
        return ProbeVerdict::Overshot;
    return ProbeVerdict::Skip;
}

} // namespace seekmath
