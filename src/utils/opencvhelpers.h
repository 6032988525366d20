#pragma once

// Views of decoded frames and images for the two pixel libraries, without copying pixels.
// A frame view holds no reference to the frame: it is valid only while the frame's buffers
// live, and writes through a writable view change the frame. The frame holder is a header-only
// use of the engine's frame type (its inline accessors), so this target stays below it.

#include "utils/avframeptr.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

// Writable view of one plane; an unsupported format raises cv::Exception (StsNotImplemented,
// "Unsupported AVPixelFormat").
cv::Mat toCvMat(AVFramePtr& frame, int plane);
// Read-only view of one plane; an unsupported format throws std::runtime_error
// ("Unsupported AVPixelFormat").
const cv::Mat toCvMat(const AVFramePtr& frame, int plane);

// Four 8-bit channels over the image's pixels, bytesPerLine as row step. The writable form
// detaches a shared image first; the read-only form never detaches.
cv::Mat imageToCvMat(QImage& image);
const cv::Mat imageToCvMat(const QImage& image);

// An image sharing the frame's pixels that holds its own reference to the frame's buffers, so
// it may outlive the caller's holder. Unsupported formats throw std::runtime_error.
QImage toQImage(const AVFramePtr& frame);
// An image over the frame's pixels that holds nothing: valid only while the frame lives.
QImage wrapQImage(const AVFramePtr& frame);

cv::Rect toCvRect(const QRect& rect);
cv::Size toCvSize(const QSize& size);
cv::Point2f toCvPoint(const QPointF& point);

namespace opencvhelpers {

// Geometry of one plane's view, by the frame's format: the pure part of toCvMat.
struct PlaneLayout {
    int cvType = -1; // -1: the format is not supported
    int width = 0;
    int height = 0;
    int dataPlane = 0; // which data[] / linesize[] entry the view covers
};
PlaneLayout planeLayout(int pixelFormat, int width, int height, int plane);

// QImage format for a frame format; QImage::Format_Invalid when unsupported.
QImage::Format imageFormatFor(int pixelFormat);

} // namespace opencvhelpers
