#pragma once

#include "player/base/avframeptr.h"
#include "utils/ffmpegholders.h"

#include <array>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

// Output pictures of a filter that changes the picture's geometry: every call gives a new
// frame that no one else references, so a published result is never written again, while
// the memory behind it returns to the pool once its last reader lets go. Allocating a full
// picture afresh per frame costs page faults on every frame; the pool is remade only when
// the size or the format changes.
//
// Threads: no lock; it belongs to the thread that runs its filter's process. Frames it
// handed out may be released on any thread.
class FramePool
{
public:
    // A writable frame of that geometry whose pixels are undefined. Allocation failures raise
    // std::bad_alloc; a size that is not positive or a format without a layout raise
    // std::invalid_argument.
    AVFramePtr take(int width, int height, AVPixelFormat format, AVRational sampleAspectRatio);

    // How many pools were made so far: a new one means the output was reallocated.
    int generation() const { return m_generation; }

private:
    AVBufferPoolPtr m_pool;
    std::array<int, 4> m_linesizes{};
    int m_width = 0;
    int m_height = 0;
    AVPixelFormat m_format = AV_PIX_FMT_NONE;
    int m_generation = 0;
};
