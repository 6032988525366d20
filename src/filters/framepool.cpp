#include "filters/framepool.h"

#include <algorithm>
#include <new>
#include <stdexcept>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/macros.h>
}

AVFramePtr FramePool::take(int width, int height, AVPixelFormat format, AVRational sampleAspectRatio)
{
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("picture size must be positive");
    if (!m_pool || width != m_width || height != m_height || format != m_format) {
        // Until the new pool exists the old geometry is forgotten, so a failure here makes
        // the next call try again.
        m_pool.reset();
        m_format = AV_PIX_FMT_NONE;
        std::array<int, 4> linesizes{};
        // Rows padded to 64 pixels keep every row aligned for the vector code of the warps.
        if (av_image_fill_linesizes(linesizes.data(), format, FFALIGN(width, 64)) < 0)
            throw std::invalid_argument("pixel format without a layout");
        std::array<uint8_t*, 4> planes{};
        // Without a buffer this only measures one picture.
        const int bytes = av_image_fill_pointers(planes.data(), format, height, nullptr, linesizes.data());
        if (bytes < 0)
            throw std::invalid_argument("pixel format without a layout");
        AVBufferPoolPtr pool(av_buffer_pool_init(size_t(bytes) + 64, nullptr));
        if (!pool)
            throw std::bad_alloc();
        m_pool = std::move(pool);
        m_linesizes = linesizes;
        m_width = width;
        m_height = height;
        m_format = format;
        ++m_generation;
    }

    AVFramePtr frame;
    AVFrame* f = frame.allocate();
    f->format = format;
    f->width = width;
    f->height = height;
    f->sample_aspect_ratio = sampleAspectRatio;
    f->buf[0] = av_buffer_pool_get(m_pool.get());
    if (!f->buf[0])
        throw std::bad_alloc();
    std::copy(m_linesizes.begin(), m_linesizes.end(), f->linesize);
    if (av_image_fill_pointers(f->data, format, height, f->buf[0]->data, f->linesize) < 0)
        throw std::invalid_argument("pixel format without a layout");
    f->extended_data = f->data;
    return frame;
}
