#pragma once

#include "utils/avframeptr.h"

#include <cstdint>
#include <functional>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace filtertest {

// A frame with its own buffers; `luma(x, y)` fills plane 0 (every byte of a packed format),
// the other planes are set to 128.
AVFramePtr makeFrame(int width, int height, AVPixelFormat format, int64_t pts = 0,
                     const std::function<uint8_t(int x, int y)>& luma = {}, AVRational timeBase = {1, 25},
                     AVRational sampleAspect = {1, 1});

} // namespace filtertest
