/*
 * Builds FFmpeg test frames of a given size, pixel format, pts, time base and sample aspect, with
 * every plane byte set to 128 and, when a luma function is given, plane 0 bytes overwritten by
 * luma(x, y).
 */
#include "framesupport.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace filtertest {

AVFramePtr makeFrame(int width, int height, AVPixelFormat format, int64_t pts,
                     const std::function<uint8_t(int, int)>& luma, AVRational timeBase, AVRational sampleAspect)
{
    AVFramePtr frame;
    AVFrame* f = frame.allocate();
    f->width = width;
    f->height = height;
    f->format = format;
    f->pts = pts;
    f->time_base = timeBase;
    f->sample_aspect_ratio = sampleAspect;
    EXPECT_EQ(av_frame_get_buffer(f, 0), 0);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    const int planes = av_pix_fmt_count_planes(format);
    for (int plane = 0; plane < planes; ++plane) {
        // Chroma heights round up, so a 240-line yuv420p frame has 120 chroma rows; each row is
        // filled over its whole linesize, padding included.
        const int h = plane == 0 ? height : AV_CEIL_RSHIFT(height, desc->log2_chroma_h);
        for (int y = 0; y < h; ++y)
            std::memset(f->data[plane] + y * f->linesize[plane], 128, size_t(f->linesize[plane]));
    }
    if (luma) {
        const int bytes = av_get_padded_bits_per_pixel(desc) / 8;
        // For packed formats luma gets a byte index, not a pixel: a 320-wide bgra row has 1280
        // bytes.
        const int rowBytes = (desc->flags & AV_PIX_FMT_FLAG_PLANAR) ? width : width * bytes;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < rowBytes; ++x)
                f->data[0][y * f->linesize[0] + x] = luma(x, y);
    }
    return frame;
}

} // namespace filtertest
