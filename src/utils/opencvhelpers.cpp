#include "utils/opencvhelpers.h"

#include <opencv2/core.hpp>

#include <cstdlib>
#include <stdexcept>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace opencvhelpers {

PlaneLayout planeLayout(int pixelFormat, int width, int height, int plane)
{
    switch (pixelFormat) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        if (plane < 0 || plane > 2)
            return {};
        return plane == 0 ? PlaneLayout{CV_8UC1, width, height, 0} : PlaneLayout{CV_8UC1, width / 2, height / 2, plane};
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        if (plane < 0 || plane > 2)
            return {};
        return plane == 0 ? PlaneLayout{CV_8UC1, width, height, 0} : PlaneLayout{CV_8UC1, width / 2, height, plane};
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
        if (plane < 0 || plane > 2)
            return {};
        return PlaneLayout{CV_8UC1, width, height, plane};
    case AV_PIX_FMT_NV12:
    case AV_PIX_FMT_NV21:
        if (plane < 0 || plane > 1)
            return {};
        return plane == 0 ? PlaneLayout{CV_8UC1, width, height, 0} : PlaneLayout{CV_8UC2, width / 2, height / 2, 1};
    case AV_PIX_FMT_BGR24:
        return {CV_8UC3, width, height, 0};
    case AV_PIX_FMT_GRAY8:
        return {CV_8UC1, width, height, 0};
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_ABGR:
    case AV_PIX_FMT_BGRA:
        return {CV_8UC4, width, height, 0};
    default:
        return {};
    }
}

QImage::Format imageFormatFor(int pixelFormat)
{
    switch (pixelFormat) {
    case AV_PIX_FMT_GRAY8:
        return QImage::Format_Grayscale8;
    case AV_PIX_FMT_BGRA:
        return QImage::Format_ARGB32; // little-endian: bytes B, G, R, A
    case AV_PIX_FMT_RGBA:
        return QImage::Format_RGBA8888; // bytes R, G, B, A
    case AV_PIX_FMT_BGR24:
        return QImage::Format_BGR888; // bytes B, G, R
    case AV_PIX_FMT_ARGB:
    case AV_PIX_FMT_ABGR:
        // No QImage format stores these byte orders; refused like any other.
    default:
        return QImage::Format_Invalid;
    }
}

namespace {

// A plane the format lacks, or an empty holder, is a caller's breach: end at once rather than
// hand out a view over memory that is not there.
[[noreturn]] void opencvhelpersBreach()
{
    std::abort();
}

bool opencvhelpersIsKnownFormat(int format)
{
    return planeLayout(format, 0, 0, 0).cvType != -1;
}

cv::Mat opencvhelpersView(AVFrame* f, int plane)
{
    const PlaneLayout layout = planeLayout(f->format, f->width, f->height, plane);
    if (layout.cvType == -1)
        opencvhelpersBreach();
    return cv::Mat(layout.height, layout.width, layout.cvType, f->data[layout.dataPlane],
                   size_t(f->linesize[layout.dataPlane]));
}

// The image's clean-up: takes back the frame reference the image was given, and drops it.
void opencvhelpersFreeFrame(void* info)
{
    AVFramePtr::adopt(static_cast<AVFrame*>(info));
}

} // namespace

} // namespace opencvhelpers

cv::Mat toCvMat(AVFramePtr& frame, int plane)
{
    if (!frame)
        opencvhelpers::opencvhelpersBreach();
    if (!opencvhelpers::opencvhelpersIsKnownFormat(frame->format))
        CV_Error(cv::Error::StsNotImplemented, "Unsupported AVPixelFormat");
    return opencvhelpers::opencvhelpersView(frame.get(), plane);
}

const cv::Mat toCvMat(const AVFramePtr& frame, int plane)
{
    if (!frame)
        opencvhelpers::opencvhelpersBreach();
    if (!opencvhelpers::opencvhelpersIsKnownFormat(frame->format))
        throw std::runtime_error("Unsupported AVPixelFormat");
    return opencvhelpers::opencvhelpersView(frame.get(), plane);
}

cv::Mat imageToCvMat(QImage& image)
{
    uchar* bits = image.bits(); // detaches a shared image
    return cv::Mat(image.height(), image.width(), CV_8UC4, bits, size_t(image.bytesPerLine()));
}

const cv::Mat imageToCvMat(const QImage& image)
{
    const uchar* bits = image.constBits();
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(bits), size_t(image.bytesPerLine()));
}

QImage toQImage(const AVFramePtr& frame)
{
    if (!frame)
        opencvhelpers::opencvhelpersBreach();
    const QImage::Format format = opencvhelpers::imageFormatFor(frame->format);
    if (format == QImage::Format_Invalid)
        throw std::runtime_error("Unsupported AVPixelFormat");
    // The image keeps its own reference to the pixel buffers for as long as it (or a copy of
    // it) lives; the holder lets go of it only once the image owns it.
    AVFramePtr reference = frame;
    const AVFrame* f = reference.get();
    QImage image(f->data[0], f->width, f->height, f->linesize[0], format, &opencvhelpers::opencvhelpersFreeFrame,
                 reference.get());
    if (!image.isNull())
        reference.release();
    return image;
}

QImage wrapQImage(const AVFramePtr& frame)
{
    if (!frame)
        opencvhelpers::opencvhelpersBreach();
    const QImage::Format format = opencvhelpers::imageFormatFor(frame->format);
    if (format == QImage::Format_Invalid)
        throw std::runtime_error("Unsupported AVPixelFormat");
    return QImage(frame->data[0], frame->width, frame->height, frame->linesize[0], format);
}

cv::Rect toCvRect(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

cv::Size toCvSize(const QSize& size)
{
    return {size.width(), size.height()};
}

cv::Point2f toCvPoint(const QPointF& point)
{
    return {float(point.x()), float(point.y())};
}
