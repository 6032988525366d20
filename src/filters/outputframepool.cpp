#include "filters/outputframepool.h"

#include <algorithm>
#include <new>
#include <stdexcept>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
}

AVFramePtr OutputFramePool::frame(int width, int height, AVPixelFormat format, AVRational sampleAspectRatio,
                                  bool* renewed)
{
    const bool renew = !m_pool || width != m_width || height != m_height || format != m_format;
    if (renewed)
        *renewed = renew;
    if (renew) {
        // Forget the old geometry first, so a failure below makes the next call try again.
        m_pool.reset();
        m_width = -1;
        m_height = -1;
        std::array<int, 4> linesizes{};
        // Rows padded to 64 pixels keep every row aligned for the vector code of the warps.
        if (width <= 0 || height <= 0
            || av_image_fill_linesizes(linesizes.data(), format, FFALIGN(width, 64)) < 0)
            throw std::runtime_error("cannot lay out an output picture");
        std::array<uint8_t*, 4> planes{};
        // Without a buffer this only measures one picture.
        const int bytes = av_image_fill_pointers(planes.data(), format, height, nullptr, linesizes.data());
        if (bytes < 0)
            throw std::runtime_error("cannot lay out an output picture");
        // The tail lets vector code read a little past the last row.
        AVBufferPoolPtr pool(av_buffer_pool_init(static_cast<size_t>(bytes) + 64, nullptr));
        if (!pool)
            throw std::bad_alloc();
        m_pool = std::move(pool);
        m_linesizes = linesizes;
        m_width = width;
        m_height = height;
        m_format = format;
    }

    AVFramePtr out;
    AVFrame* f = out.allocate();
    f->format = format;
    f->width = width;
    f->height = height;
    f->sample_aspect_ratio = sampleAspectRatio;
    f->buf[0] = av_buffer_pool_get(m_pool.get());
    if (!f->buf[0])
        throw std::bad_alloc();
    std::copy(m_linesizes.begin(), m_linesizes.end(), f->linesize);
    if (av_image_fill_pointers(f->data, format, height, f->buf[0]->data, f->linesize) < 0)
        throw std::runtime_error("cannot lay out an output picture");
    f->extended_data = f->data;
    return out;
}

AVFramePtr OutputFramePool::frameLike(const AVFrame* source, bool* renewed)
{
    AVFramePtr out =
        frame(source->width, source->height, AVPixelFormat(source->format), source->sample_aspect_ratio, renewed);
    if (av_frame_copy_props(out.get(), source) < 0)
        throw std::bad_alloc();
    return out;
}
