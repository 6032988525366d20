#pragma once

#include "utils/avframeptr.h"
#include "utils/ffmpegholders.h"

#include <array>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

// Output frames of a filter that writes a new picture for every input: each call gives a
// fresh frame, owned by the caller alone, whose memory goes back to a pool once its last
// reader lets go. A published picture is never written again, and mapping or copying a
// full-size picture per frame would cost as much as the filtering itself.
//
// Threads: no lock. It belongs to the thread that runs its filter's process; the frames it
// gives may be released on any thread.
class OutputFramePool
{
public:
    // A frame of that geometry (rows padded to 64 bytes). `renewed` is set when the pool was
    // made anew for it: on the first call and whenever the geometry differs from the last.
    // Allocation failures throw std::bad_alloc, a format without a layout std::runtime_error.
    AVFramePtr frame(int width, int height, AVPixelFormat format, AVRational sampleAspectRatio,
                     bool* renewed = nullptr);
    // A frame of the source's size and format that carries its properties (timestamps, side
    // data); its pixels are left for the caller to write.
    AVFramePtr frameLike(const AVFrame* source, bool* renewed = nullptr);

private:
    AVBufferPoolPtr m_pool;
    std::array<int, 4> m_linesizes{};
    int m_width = -1;
    int m_height = -1;
    AVPixelFormat m_format = AV_PIX_FMT_NONE;
};
