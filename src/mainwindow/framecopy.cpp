#include "mainwindow/framecopy.h"

#include "player/base/avframeptr.h"
#include "player/base/picturedata.h"

#include <QPainter>

#include <stdexcept>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

void framecopyFreeFrame(void* frame)
{
    auto* f = static_cast<AVFrame*>(frame);
    av_frame_free(&f);
}

// An image sharing the frame's pixels that holds its own reference to them. (The frame views
// of the filter framework give the same; this covers the chain's output format until then.)
QImage framecopyToImage(const AVFramePtr& frame)
{
    QImage::Format format = QImage::Format_Invalid;
    switch (frame->format) {
    case AV_PIX_FMT_BGRA:
        format = QImage::Format_ARGB32;
        break;
    case AV_PIX_FMT_BGR0:
        format = QImage::Format_RGB32;
        break;
    case AV_PIX_FMT_RGBA:
        format = QImage::Format_RGBA8888;
        break;
    default:
        throw std::runtime_error("Unsupported AVPixelFormat");
    }
    AVFrame* reference = av_frame_clone(frame.get());
    if (!reference)
        throw std::bad_alloc();
    return QImage(reference->data[0], reference->width, reference->height, reference->linesize[0], format,
                  &framecopyFreeFrame, reference);
}

} // namespace

QImage frameWithOverlay(const PictureData& picture)
{
    QImage image;
    {
        const AVFramePtr clone = picture.frame.writableClone();
        if (!clone)
            return {};
        image = framecopyToImage(clone);
    }
    if (picture.hasOverlay()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Overlay);
        painter.drawImage(0, 0, picture.overlay);
    }
    return image;
}
