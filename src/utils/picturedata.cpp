/*
 * Holds one picture: its frame, the decoder's source frame, timing fields and an optional drawing
 * layer. Copies take the frame through writableClone and copy the other fields directly, while
 * moves hand both frame holders over. makeBlankLike builds a new picture with fresh buffers shaped
 * like an existing one.
 */
#include "utils/picturedata.h"

#include <new>

PictureData::PictureData(int width, int height, AVRational sampleAspectRatio, AVPixelFormat format)
{
    AVFrame* f = frame.allocate();
    f->format = format;
    f->width = width;
    f->height = height;
    f->sample_aspect_ratio = sampleAspectRatio;
    // Either failure leaves no usable buffer, so the frame is dropped before the throw and the
    // object is never constructed.
    if (av_frame_get_buffer(f, 0) < 0 || av_frame_make_writable(f) < 0) {
        frame.reset();
        throw std::bad_alloc();
    }
}

PictureData::PictureData(const PictureData& other)
    : frameNumber(other.frameNumber)
    , pts(other.pts)
    , duration(other.duration)
    , source(other.source)
    , overlay(other.overlay)
    , frame(other.frame.writableClone())
{
}

PictureData& PictureData::operator=(const PictureData& other)
{
    // Self-assignment returns at once, leaving the frame and the overlay as they are.
    if (this == &other)
        return *this;
    copyFrameInfo(other);
    overlay = other.overlay;
    frame = other.frame.writableClone();
    return *this;
}

PictureData& PictureData::operator=(PictureData&& other) noexcept
{
    frameNumber = other.frameNumber;
    pts = other.pts;
    duration = other.duration;
    source = std::move(other.source);
    frame = std::move(other.frame);
    overlay = other.overlay;
    return *this;
}

void PictureData::copyFrameInfo(const PictureData& other)
{
    frameNumber = other.frameNumber;
    pts = other.pts;
    duration = other.duration;
    source = other.source;
}

std::shared_ptr<PictureData> PictureData::makeBlankLike(const PictureData& other)
{
    // Other must hold a frame, since its fields are read unchecked; the result has new buffers of
    // the same size, aspect and format, zero timing fields and no overlay.
    const AVFrame* f = other.frame.get();
    return std::make_shared<PictureData>(f->width, f->height, f->sample_aspect_ratio, AVPixelFormat(f->format));
}

void PictureData::ensureOverlay()
{
    // The layer is created only once and only when a frame exists; an existing overlay is kept
    // even if the frame's size has since changed.
    if (overlay.isNull() && frame)
        overlay = QImage(frame->width, frame->height, QImage::Format_ARGB32_Premultiplied);
}
